// The report texts as Windows-1251 bytes, and the numbers in verdict lines.
#include <cstdint>
#include <initializer_list>
#include <limits>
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

struct Text {
    const char* name;
    std::string actual;
    std::string expected;
};

void PrintTo(const Text& t, std::ostream* os) { *os << t.name; }

// Expected bytes written out by hand from the Windows-1251 code page.
const std::vector<Text> TEXTS = {
    // "0 - Вхідний файл не існує"
    {"INPUT_MISSING", bytes_of(text::INPUT_MISSING),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xC2, 0xF5, 0xB3, 0xE4, 0xED, 0xE8, 0xE9, 0x20, 0xF4, 0xE0, 0xE9, 0xEB, 0x20,
            0xED, 0xE5, 0x20, 0xB3, 0xF1, 0xED, 0xF3, 0xBA})},
    // "0 - Вихідний файл не існує"
    {"OUTPUT_MISSING", bytes_of(text::OUTPUT_MISSING),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xC2, 0xE8, 0xF5, 0xB3, 0xE4, 0xED, 0xE8, 0xE9, 0x20, 0xF4, 0xE0, 0xE9, 0xEB,
            0x20, 0xED, 0xE5, 0x20, 0xB3, 0xF1, 0xED, 0xF3, 0xBA})},
    // "0 - Файл відповіді не існує"
    {"ANSWER_MISSING", bytes_of(text::ANSWER_MISSING),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xD4, 0xE0, 0xE9, 0xEB, 0x20, 0xE2, 0xB3, 0xE4, 0xEF, 0xEE, 0xE2, 0xB3, 0xE4,
            0xB3, 0x20, 0xED, 0xE5, 0x20, 0xB3, 0xF1, 0xED, 0xF3, 0xBA})},
    // "0 - Неможливо відкрити вхідний файл"
    {"INPUT_UNOPENABLE", bytes_of(text::INPUT_UNOPENABLE),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xCD, 0xE5, 0xEC, 0xEE, 0xE6, 0xEB, 0xE8, 0xE2, 0xEE, 0x20, 0xE2, 0xB3, 0xE4,
            0xEA, 0xF0, 0xE8, 0xF2, 0xE8, 0x20, 0xE2, 0xF5, 0xB3, 0xE4, 0xED, 0xE8, 0xE9, 0x20, 0xF4, 0xE0, 0xE9,
            0xEB})},
    // "0 - Неможливо відкрити вихідний файл"
    {"OUTPUT_UNOPENABLE", bytes_of(text::OUTPUT_UNOPENABLE),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xCD, 0xE5, 0xEC, 0xEE, 0xE6, 0xEB, 0xE8, 0xE2, 0xEE, 0x20, 0xE2, 0xB3, 0xE4,
            0xEA, 0xF0, 0xE8, 0xF2, 0xE8, 0x20, 0xE2, 0xE8, 0xF5, 0xB3, 0xE4, 0xED, 0xE8, 0xE9, 0x20, 0xF4, 0xE0,
            0xE9, 0xEB})},
    // "0 - Неможливо відкрити файл відповіді"
    {"ANSWER_UNOPENABLE", bytes_of(text::ANSWER_UNOPENABLE),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xCD, 0xE5, 0xEC, 0xEE, 0xE6, 0xEB, 0xE8, 0xE2, 0xEE, 0x20, 0xE2, 0xB3, 0xE4,
            0xEA, 0xF0, 0xE8, 0xF2, 0xE8, 0x20, 0xF4, 0xE0, 0xE9, 0xEB, 0x20, 0xE2, 0xB3, 0xE4, 0xEF, 0xEE, 0xE2,
            0xB3, 0xE4, 0xB3})},
    // "0 - помилка зчитування вихідного файлу"
    {"READ_ERROR", bytes_of(text::READ_ERROR),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xEF, 0xEE, 0xEC, 0xE8, 0xEB, 0xEA, 0xE0, 0x20, 0xE7, 0xF7, 0xE8, 0xF2, 0xF3,
            0xE2, 0xE0, 0xED, 0xED, 0xFF, 0x20, 0xE2, 0xE8, 0xF5, 0xB3, 0xE4, 0xED, 0xEE, 0xE3, 0xEE, 0x20, 0xF4,
            0xE0, 0xE9, 0xEB, 0xF3})},
    // "0 - неприпустимий номер ребра "
    {"INVALID_EDGE", bytes_of(text::INVALID_EDGE),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xED, 0xE5, 0xEF, 0xF0, 0xE8, 0xEF, 0xF3, 0xF1, 0xF2, 0xE8, 0xEC, 0xE8, 0xE9,
            0x20, 0xED, 0xEE, 0xEC, 0xE5, 0xF0, 0x20, 0xF0, 0xE5, 0xE1, 0xF0, 0xE0, 0x20})},
    // "0 - Кількість ребер "
    {"EDGE_COUNT", bytes_of(text::EDGE_COUNT),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xCA, 0xB3, 0xEB, 0xFC, 0xEA, 0xB3, 0xF1, 0xF2, 0xFC, 0x20, 0xF0, 0xE5, 0xE1,
            0xE5, 0xF0, 0x20})},
    // " відмінна від "
    {"EDGE_COUNT_EXPECTED", bytes_of(text::EDGE_COUNT_EXPECTED),
     bytes({0x20, 0xE2, 0xB3, 0xE4, 0xEC, 0xB3, 0xED, 0xED, 0xE0, 0x20, 0xE2, 0xB3, 0xE4, 0x20})},
    // "0 - Сума витрат "
    {"COST", bytes_of(text::COST),
     bytes({0x30, 0x20, 0x2D, 0x20, 0xD1, 0xF3, 0xEC, 0xE0, 0x20, 0xE2, 0xE8, 0xF2, 0xF0, 0xE0, 0xF2, 0x20})},
    // " відмінна від очікуваної "
    {"COST_EXPECTED", bytes_of(text::COST_EXPECTED),
     bytes({0x20, 0xE2, 0xB3, 0xE4, 0xEC, 0xB3, 0xED, 0xED, 0xE0, 0x20, 0xE2, 0xB3, 0xE4, 0x20, 0xEE, 0xF7, 0xB3,
            0xEA, 0xF3, 0xE2, 0xE0, 0xED, 0xEE, 0xBF, 0x20})},
    // "0 - Пункт "
    {"POINT", bytes_of(text::POINT), bytes({0x30, 0x20, 0x2D, 0x20, 0xCF, 0xF3, 0xED, 0xEA, 0xF2, 0x20})},
    // " недосяжний "
    {"POINT_UNREACHABLE", bytes_of(text::POINT_UNREACHABLE),
     bytes({0x20, 0xED, 0xE5, 0xE4, 0xEE, 0xF1, 0xFF, 0xE6, 0xED, 0xE8, 0xE9, 0x20})},
    // " - Все гаразд"
    {"ACCEPTED", bytes_of(text::ACCEPTED),
     bytes({0x20, 0x2D, 0x20, 0xC2, 0xF1, 0xE5, 0x20, 0xE3, 0xE0, 0xF0, 0xE0, 0xE7, 0xE4})},
};

class ReportText : public testing::TestWithParam<Text> {};

TEST_P(ReportText, IsItsWindows1251Bytes) { EXPECT_EQ(GetParam().actual, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(Verdicts, ReportText, testing::ValuesIn(TEXTS),
                         [](const testing::TestParamInfo<Text>& info) { return std::string(info.param.name); });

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
