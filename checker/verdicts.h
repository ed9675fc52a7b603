// Every verdict of the checker: its kind and numbers where it is made, one
// table of its texts, and the verdict line that REP writes from it. The
// adapters take the same verdict and the same texts, so a verdict is never
// read back from its bytes.
#pragma once

#include <cstdint>

#include "checker/cp1251.h"

namespace checker {

enum class VerdictKind : std::uint8_t {
    input_missing,
    output_missing,
    answer_missing,
    input_unopenable,
    output_unopenable,
    answer_unopenable,
    read_error,
    invalid_edge,
    edge_count,
    cost,
    point_unreachable,
    accepted,
};
inline constexpr std::int32_t VERDICT_KINDS = static_cast<std::int32_t>(VerdictKind::accepted) + 1;

// A number in a verdict: the cost totals are unsigned 64-bit, every other
// number signed.
struct VerdictNumber {
    bool negative = false;
    std::uint64_t magnitude = 0;
};

constexpr VerdictNumber verdict_number(std::int64_t v) {
    return {v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v)};
}
constexpr VerdictNumber verdict_number(std::int32_t v) { return verdict_number(static_cast<std::int64_t>(v)); }
constexpr VerdictNumber verdict_number(std::uint64_t v) { return {false, v}; }

inline constexpr std::int32_t VERDICT_NUMBERS_MAX = 2;

struct Verdict {
    VerdictKind kind = VerdictKind::input_missing;
    std::int16_t points = 0;  // PTS when accepted, else 0
    // In the order of the holes of the kind's text.
    VerdictNumber numbers[VERDICT_NUMBERS_MAX] = {};
};

// Every verdict but one gives no points.
constexpr Verdict rejection(VerdictKind kind, VerdictNumber first = {}, VerdictNumber second = {}) {
    return {kind, 0, {first, second}};
}
constexpr Verdict acceptance(std::int16_t points) { return {VerdictKind::accepted, points, {}}; }

// A verdict's text in both of its encodings: Windows-1251 for the report,
// UTF-8 for the adapters' messages. HOLE marks where a number goes.
inline constexpr char HOLE[] = "{}";
inline constexpr std::int32_t TEXT_MAX_BYTES = 96;

struct VerdictText {
    VerdictKind kind;
    Cp1251Text<TEXT_MAX_BYTES> cp1251;
    char utf8[TEXT_MAX_BYTES];
    std::int32_t utf8_size;
    std::int32_t holes;
};

// Never defined and not constexpr, as in cp1251.h: a text too long for its
// row stops the build.
void verdict_text_longer_than_its_row();

template <class Char, std::size_t N>
MSTCHECK_CONSTEVAL VerdictText verdict_text(VerdictKind kind, const Char (&utf8)[N]) {
    VerdictText t{kind, {}, {}, 0, 0};
    if (N > TEXT_MAX_BYTES) verdict_text_longer_than_its_row();
    t.cp1251.size = cp1251_convert(utf8, N, t.cp1251.bytes);
    for (std::size_t i = 0; i + 1 < N; ++i) {
        t.utf8[i] = static_cast<char>(utf8[i]);
        if (i >= 1 && utf8[i - 1] == HOLE[0] && utf8[i] == HOLE[1]) ++t.holes;
    }
    t.utf8_size = static_cast<std::int32_t>(N - 1);
    return t;
}

// One row per kind, in the kind's order. The line is the points, " - " and
// the text.
inline constexpr VerdictText VERDICT_TEXTS[] = {
    verdict_text(VerdictKind::input_missing, u8"Вхідний файл не існує"),
    verdict_text(VerdictKind::output_missing, u8"Вихідний файл не існує"),
    verdict_text(VerdictKind::answer_missing, u8"Файл відповіді не існує"),
    verdict_text(VerdictKind::input_unopenable, u8"Неможливо відкрити вхідний файл"),
    verdict_text(VerdictKind::output_unopenable, u8"Неможливо відкрити вихідний файл"),
    verdict_text(VerdictKind::answer_unopenable, u8"Неможливо відкрити файл відповіді"),
    verdict_text(VerdictKind::read_error, u8"помилка зчитування вихідного файлу"),
    verdict_text(VerdictKind::invalid_edge, u8"неприпустимий номер ребра {}"),
    verdict_text(VerdictKind::edge_count, u8"Кількість ребер {} відмінна від {}"),
    verdict_text(VerdictKind::cost, u8"Сума витрат {} відмінна від очікуваної {}"),
    verdict_text(VerdictKind::point_unreachable, u8"Пункт {} недосяжний "),
    verdict_text(VerdictKind::accepted, u8"Все гаразд"),
};
inline constexpr char POINTS_SEPARATOR[] = " - ";

constexpr const VerdictText& text_of(VerdictKind kind) { return VERDICT_TEXTS[static_cast<std::int32_t>(kind)]; }

constexpr bool texts_in_kind_order() {
    std::int32_t i = 0;
    for (const VerdictText& t : VERDICT_TEXTS) {
        if (static_cast<std::int32_t>(t.kind) != i++ || t.holes > VERDICT_NUMBERS_MAX) return false;
    }
    return i == VERDICT_KINDS;
}
static_assert(texts_in_kind_order(), "one text per verdict kind, in the kind's order, with at most two numbers");

// TEXT (SIZE bytes) with the numbers of V in its holes: each byte that is
// no part of a hole to BYTE, and for each hole the next number to NUMBER.
template <class Byte, class Number>
void fill_holes(const char* text, std::int32_t size, const Verdict& v, Byte byte, Number number) {
    std::int32_t next = 0;
    for (std::int32_t i = 0; i < size; ++i) {
        if (text[i] == HOLE[0] && i + 1 < size && text[i + 1] == HOLE[1]) {
            number(v.numbers[next++]);
            ++i;
        } else {
            byte(text[i]);
        }
    }
}

inline constexpr std::int32_t MSG_MAX_BYTES = 255;
// Twenty digits and a minus, the most a number takes.
inline constexpr std::int32_t NUMBER_MAX_BYTES = 21;

constexpr bool every_line_fits() {
    for (const VerdictText& t : VERDICT_TEXTS) {
        const std::int32_t points = NUMBER_MAX_BYTES + sizeof POINTS_SEPARATOR - 1;
        if (points + t.cp1251.size + t.holes * (NUMBER_MAX_BYTES - 2) > MSG_MAX_BYTES) return false;
    }
    return true;
}
static_assert(every_line_fits(), "a verdict line is at most 255 bytes, whatever its numbers");

// N in plain decimal at TO, a minus before a negative one; the bytes
// written, at most NUMBER_MAX_BYTES.
inline std::int32_t write_decimal(const VerdictNumber& n, char* to) {
    std::int32_t size = 0;
    if (n.negative) to[size++] = '-';
    char digits[20];
    std::int32_t count = 0;
    std::uint64_t v = n.magnitude;
    do digits[count++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    while (count > 0) to[size++] = digits[--count];
    return size;
}

// The verdict line: points, " - ", text with the numbers in its holes; at
// most MSG_MAX_BYTES of Windows-1251 (every_line_fits), with the verdict it
// was written from.
class VerdictLine {
public:
    VerdictLine(const Verdict& v) : verdict_(v) {  // NOLINT: every verdict is a line
        append(verdict_number(static_cast<std::int64_t>(v.points)));
        for (std::int32_t i = 0; POINTS_SEPARATOR[i] != '\0'; ++i) bytes_[size_++] = POINTS_SEPARATOR[i];
        const Cp1251Text<TEXT_MAX_BYTES>& text = text_of(v.kind).cp1251;
        fill_holes(
            text.bytes, text.size, v, [this](char c) { bytes_[size_++] = c; },
            [this](const VerdictNumber& n) { append(n); });
    }

    const char* bytes() const { return bytes_; }
    std::int32_t size() const { return size_; }
    const Verdict& verdict() const { return verdict_; }

private:
    void append(const VerdictNumber& n) { size_ += write_decimal(n, bytes_ + size_); }

    Verdict verdict_;
    char bytes_[MSG_MAX_BYTES];
    std::int32_t size_ = 0;
};

}  // namespace checker
