// Every text of the report, and the verdict line that carries one.
#pragma once

#include <cstdint>

#include "checker/cp1251.h"

namespace checker::text {

inline constexpr auto INPUT_MISSING = cp1251(u8"0 - Вхідний файл не існує");
inline constexpr auto OUTPUT_MISSING = cp1251(u8"0 - Вихідний файл не існує");
inline constexpr auto ANSWER_MISSING = cp1251(u8"0 - Файл відповіді не існує");
inline constexpr auto INPUT_UNOPENABLE = cp1251(u8"0 - Неможливо відкрити вхідний файл");
inline constexpr auto OUTPUT_UNOPENABLE = cp1251(u8"0 - Неможливо відкрити вихідний файл");
inline constexpr auto ANSWER_UNOPENABLE = cp1251(u8"0 - Неможливо відкрити файл відповіді");

inline constexpr auto READ_ERROR = cp1251(u8"0 - помилка зчитування вихідного файлу");
inline constexpr auto INVALID_EDGE = cp1251(u8"0 - неприпустимий номер ребра ");
inline constexpr auto EDGE_COUNT = cp1251(u8"0 - Кількість ребер ");
inline constexpr auto EDGE_COUNT_EXPECTED = cp1251(u8" відмінна від ");
inline constexpr auto COST = cp1251(u8"0 - Сума витрат ");
inline constexpr auto COST_EXPECTED = cp1251(u8" відмінна від очікуваної ");
inline constexpr auto POINT = cp1251(u8"0 - Пункт ");
inline constexpr auto POINT_UNREACHABLE = cp1251(u8" недосяжний ");
inline constexpr auto ACCEPTED = cp1251(u8" - Все гаразд");

}  // namespace checker::text

namespace checker {

inline constexpr std::int32_t MSG_MAX_BYTES = 255;

// A verdict line: points, " - ", text; at most 255 bytes of Windows-1251.
class VerdictLine {
public:
    VerdictLine() = default;
    template <std::size_t N>
    VerdictLine(const Cp1251Text<N>& t) {
        append(t);
    }  // NOLINT: a whole line as it stands

    template <std::size_t N>
    VerdictLine& append(const Cp1251Text<N>& t) {
        for (std::int32_t i = 0; i < t.size; ++i) put(t.bytes[i]);
        return *this;
    }
    VerdictLine& append(std::int64_t v) {
        if (v < 0) put('-');
        return append_magnitude(v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
    }
    VerdictLine& append(std::int32_t v) { return append(static_cast<std::int64_t>(v)); }
    VerdictLine& append(std::uint64_t v) { return append_magnitude(v); }

    const char* bytes() const { return bytes_; }
    std::int32_t size() const { return size_; }

private:
    VerdictLine& append_magnitude(std::uint64_t v) {
        char digits[20];
        std::int32_t n = 0;
        do digits[n++] = static_cast<char>('0' + v % 10);
        while ((v /= 10) != 0);
        while (n > 0) put(digits[--n]);
        return *this;
    }
    // Every line the checker builds is far shorter than the limit.
    void put(char c) {
        if (size_ < MSG_MAX_BYTES) bytes_[size_++] = c;
    }

    char bytes_[MSG_MAX_BYTES];
    std::int32_t size_ = 0;
};

}  // namespace checker
