// Letters as Windows-1251 bytes, and the numbers in verdict lines.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checker/verdicts.h"

namespace unit {
namespace {

namespace text = checker::text;

std::string bytes(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

template <std::size_t N>
std::string bytes_of(const checker::Cp1251Text<N>& t) {
    return std::string(t.bytes, static_cast<std::size_t>(t.size));
}

std::string bytes_of(const checker::VerdictLine& line) {
    return std::string(line.bytes(), static_cast<std::size_t>(line.size()));
}

struct Letter {
    const char* code_point;
    std::string actual;
    unsigned char expected;
};

void PrintTo(const Letter& l, std::ostream* os) { *os << l.code_point; }

// Every letter with a code of its own; the ends of the run А .. я and the
// seam inside it where Unicode's lower case goes on in a second block; a
// blank and the last ASCII code, which stay as they are. Bytes written out
// from the Windows-1251 code page.
const std::vector<Letter> LETTERS = {
    {"U0490", bytes_of(checker::cp1251(u8"Ґ")), 0xA5},    {"U0491", bytes_of(checker::cp1251(u8"ґ")), 0xB4},
    {"U0404", bytes_of(checker::cp1251(u8"Є")), 0xAA},    {"U0454", bytes_of(checker::cp1251(u8"є")), 0xBA},
    {"U0406", bytes_of(checker::cp1251(u8"І")), 0xB2},    {"U0456", bytes_of(checker::cp1251(u8"і")), 0xB3},
    {"U0407", bytes_of(checker::cp1251(u8"Ї")), 0xAF},    {"U0457", bytes_of(checker::cp1251(u8"ї")), 0xBF},
    {"U0401", bytes_of(checker::cp1251(u8"Ё")), 0xA8},    {"U0451", bytes_of(checker::cp1251(u8"ё")), 0xB8},
    {"U2019", bytes_of(checker::cp1251(u8"’")), 0x92},    {"U0410", bytes_of(checker::cp1251(u8"А")), 0xC0},
    {"U042F", bytes_of(checker::cp1251(u8"Я")), 0xDF},    {"U0430", bytes_of(checker::cp1251(u8"а")), 0xE0},
    {"U043F", bytes_of(checker::cp1251(u8"п")), 0xEF},    {"U0440", bytes_of(checker::cp1251(u8"р")), 0xF0},
    {"U044F", bytes_of(checker::cp1251(u8"я")), 0xFF},    {"U0020", bytes_of(checker::cp1251(u8" ")), 0x20},
    {"U007F", bytes_of(checker::cp1251(u8"\x7F")), 0x7F},
};

class Cp1251Letter : public testing::TestWithParam<Letter> {};

TEST_P(Cp1251Letter, IsOneByte) { EXPECT_EQ(GetParam().actual, bytes({GetParam().expected})); }

INSTANTIATE_TEST_SUITE_P(Letters, Cp1251Letter, testing::ValuesIn(LETTERS),
                         [](const testing::TestParamInfo<Letter>& info) { return std::string(info.param.code_point); });

// The same letters in one text: sequences of one, two and three UTF-8 bytes
// side by side each give their byte and nothing more.
TEST(Cp1251Text, LettersInARow) {
    std::string expected;
    for (const Letter& l : LETTERS) expected += static_cast<char>(l.expected);
    EXPECT_EQ(bytes_of(checker::cp1251(u8"ҐґЄєІіЇїЁё’АЯапря \x7F")), expected);
}

// Verdict lines as the report holds them: each row a line built as the
// checker builds it, and its bytes written out from the Windows-1251 code
// page, numbers at their limits.
struct LineRow {
    const char* name;
    checker::VerdictLine line;
    std::string expected;
};

void PrintTo(const LineRow& r, std::ostream* os) { *os << r.name; }

checker::VerdictLine invalid_edge(std::int32_t k) { return checker::VerdictLine(text::INVALID_EDGE).append(k); }

checker::VerdictLine repeated_eleven_times() {
    checker::VerdictLine line(text::ANSWER_UNOPENABLE);
    for (int i = 0; i < 10; ++i) line.append(text::ANSWER_UNOPENABLE);
    return line;
}

std::string eleven_times_cut_at_255(const std::string& text) {
    std::string all;
    for (int i = 0; i < 11; ++i) all += text;
    return all.substr(0, 255);
}

const std::string INVALID_EDGE_BYTES =
    "0 - \xED\xE5\xEF\xF0\xE8\xEF\xF3\xF1\xF2\xE8\xEC\xE8\xE9 \xED\xEE\xEC\xE5\xF0 \xF0\xE5\xE1\xF0\xE0 ";
const std::string ANSWER_UNOPENABLE_BYTES =
    "0 - \xCD\xE5\xEC\xEE\xE6\xEB\xE8\xE2\xEE \xE2\xB3\xE4\xEA\xF0\xE8\xF2\xE8 \xF4\xE0\xE9\xEB "
    "\xE2\xB3\xE4\xEF\xEE\xE2\xB3\xE4\xB3";

const std::vector<LineRow> LINES = {
    {"invalid_edge_minus_7", invalid_edge(-7), INVALID_EDGE_BYTES + "-7"},
    {"invalid_edge_0", invalid_edge(0), INVALID_EDGE_BYTES + "0"},
    {"invalid_edge_int32_min", invalid_edge(std::numeric_limits<std::int32_t>::min()),
     INVALID_EDGE_BYTES + "-2147483648"},
    {"invalid_edge_int32_max", invalid_edge(std::numeric_limits<std::int32_t>::max()),
     INVALID_EDGE_BYTES + "2147483647"},
    {"int64_min", checker::VerdictLine().append(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
    {"edge_count_expecting_minus_1",
     checker::VerdictLine(text::EDGE_COUNT)
         .append(std::int32_t{3})
         .append(text::EDGE_COUNT_EXPECTED)
         .append(std::int32_t{-1}),
     "0 - \xCA\xB3\xEB\xFC\xEA\xB3\xF1\xF2\xFC \xF0\xE5\xE1\xE5\xF0 3 \xE2\xB3\xE4\xEC\xB3\xED\xED\xE0 \xE2\xB3\xE4 "
     "-1"},
    {"cost_totals_unsigned_64",
     checker::VerdictLine(text::COST)
         .append(std::numeric_limits<std::uint64_t>::max())
         .append(text::COST_EXPECTED)
         .append(std::uint64_t{0}),
     "0 - \xD1\xF3\xEC\xE0 \xE2\xE8\xF2\xF0\xE0\xF2 18446744073709551615 \xE2\xB3\xE4\xEC\xB3\xED\xED\xE0 \xE2\xB3\xE4 "
     "\xEE\xF7\xB3\xEA\xF3\xE2\xE0\xED\xEE\xBF 0"},
    {"accepted_with_minus_32768_points", checker::VerdictLine().append(std::int32_t{-32768}).append(text::ACCEPTED),
     "-32768 - \xC2\xF1\xE5 \xE3\xE0\xF0\xE0\xE7\xE4"},
    {"never_longer_than_255_bytes", repeated_eleven_times(), eleven_times_cut_at_255(ANSWER_UNOPENABLE_BYTES)},
};

class VerdictLineBytes : public testing::TestWithParam<LineRow> {};

TEST_P(VerdictLineBytes, AreTheCodePagesBytes) { EXPECT_EQ(bytes_of(GetParam().line), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Lines, VerdictLineBytes, testing::ValuesIn(LINES),
                         [](const testing::TestParamInfo<LineRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace unit
