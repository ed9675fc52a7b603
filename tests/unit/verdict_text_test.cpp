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
    {"U0490", bytes_of(checker::cp1251(u8"Ґ")), 0xA5},
    {"U0491", bytes_of(checker::cp1251(u8"ґ")), 0xB4},
    {"U0404", bytes_of(checker::cp1251(u8"Є")), 0xAA},
    {"U0454", bytes_of(checker::cp1251(u8"є")), 0xBA},
    {"U0406", bytes_of(checker::cp1251(u8"І")), 0xB2},
    {"U0456", bytes_of(checker::cp1251(u8"і")), 0xB3},
    {"U0407", bytes_of(checker::cp1251(u8"Ї")), 0xAF},
    {"U0457", bytes_of(checker::cp1251(u8"ї")), 0xBF},
    {"U0401", bytes_of(checker::cp1251(u8"Ё")), 0xA8},
    {"U0451", bytes_of(checker::cp1251(u8"ё")), 0xB8},
    {"U2019", bytes_of(checker::cp1251(u8"’")), 0x92},
    {"U0410", bytes_of(checker::cp1251(u8"А")), 0xC0},
    {"U042F", bytes_of(checker::cp1251(u8"Я")), 0xDF},
    {"U0430", bytes_of(checker::cp1251(u8"а")), 0xE0},
    {"U043F", bytes_of(checker::cp1251(u8"п")), 0xEF},
    {"U0440", bytes_of(checker::cp1251(u8"р")), 0xF0},
    {"U044F", bytes_of(checker::cp1251(u8"я")), 0xFF},
    {"U0020", bytes_of(checker::cp1251(u8" ")), 0x20},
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

TEST(VerdictLine, NegativeEdgeNumber) {
    checker::VerdictLine line(text::INVALID_EDGE);
    line.append(std::int32_t{-7});
    EXPECT_EQ(bytes_of(line), bytes_of(text::INVALID_EDGE) + "-7");
}

TEST(VerdictLine, SignedLimits) {
    const struct {
        std::int64_t value;
        const char* digits;
    } cases[] = {
        {0, "0"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        checker::VerdictLine line;
        if (c.value >= std::numeric_limits<std::int32_t>::min() && c.value <= std::numeric_limits<std::int32_t>::max())
            line.append(static_cast<std::int32_t>(c.value));
        else
            line.append(c.value);
        EXPECT_EQ(bytes_of(line), c.digits);
    }
}

TEST(VerdictLine, CostTotalsAreUnsigned64) {
    checker::VerdictLine line(text::COST);
    line.append(std::numeric_limits<std::uint64_t>::max()).append(text::COST_EXPECTED).append(std::uint64_t{0});
    EXPECT_EQ(bytes_of(line), bytes_of(text::COST) + "18446744073709551615" + bytes_of(text::COST_EXPECTED) + "0");
}

TEST(VerdictLine, EdgeCountWithNegativeExpectation) {
    checker::VerdictLine line(text::EDGE_COUNT);
    line.append(std::int32_t{3}).append(text::EDGE_COUNT_EXPECTED).append(std::int32_t{-1});
    EXPECT_EQ(bytes_of(line), bytes_of(text::EDGE_COUNT) + "3" + bytes_of(text::EDGE_COUNT_EXPECTED) + "-1");
}

TEST(VerdictLine, AcceptedStartsWithThePoints) {
    checker::VerdictLine line;
    line.append(std::int32_t{-32768}).append(text::ACCEPTED);
    EXPECT_EQ(bytes_of(line), "-32768" + bytes_of(text::ACCEPTED));
}

TEST(VerdictLine, NeverLongerThan255Bytes) {
    checker::VerdictLine line(text::ANSWER_UNOPENABLE);
    std::string expected = bytes_of(text::ANSWER_UNOPENABLE);
    for (int i = 0; i < 10; ++i) {
        line.append(text::ANSWER_UNOPENABLE);
        expected += bytes_of(text::ANSWER_UNOPENABLE);
    }
    EXPECT_EQ(bytes_of(line), expected.substr(0, 255));
}

}  // namespace
}  // namespace unit
