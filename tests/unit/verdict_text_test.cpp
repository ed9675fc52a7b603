// Letters as Windows-1251 bytes, and the numbers in verdict lines.
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checker/verdicts.h"

namespace unit {
namespace {

// Taking unsigned char lets values above 0x7F stand in braces, which would be a narrowing error
// for a signed char. The string is built from a range, so its length is the count of values
// listed, and a zero byte would count too.
std::string bytes(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

// N is deduced from the argument, so converted literals of different lengths share this one
// helper.
template <std::size_t N>
std::string bytes_of(const checker::Cp1251Text<N>& t) {
    // The length comes from the text's own size, not from N or a terminating zero, so a byte too
    // many or too few shows in the comparison.
    return std::string(t.bytes, static_cast<std::size_t>(t.size));
}

// The overload for a whole line. The string it returns is a copy, so it may outlive the line,
// which the test below passes as a temporary.
std::string bytes_of(const checker::VerdictLine& line) {
    return std::string(line.bytes(), static_cast<std::size_t>(line.size()));
}

// One row per letter. The conversion has already run when LETTERS is built, and the test itself
// only compares the stored result.
struct Letter {
    // Also the suffix of the test's name, where GoogleTest takes only letters, digits and
    // underscores: hence U0490 without a plus sign. It must be unique in the table.
    const char* code_point;
    // A string and not a single byte, so that a conversion giving no byte or two fails too.
    std::string actual;
    unsigned char expected;
};

// GoogleTest finds this by the argument's type, so it must stay in Letter's namespace. Without it
// a failure would dump the struct's raw memory.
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

// Both sides are strings, so length and value are checked at once: for U0410 only the one-byte
// string C0 passes.
TEST_P(Cp1251Letter, IsOneByte) { EXPECT_EQ(GetParam().actual, bytes({GetParam().expected})); }

// The generator names each test after its row, as in Letters/Cp1251Letter.IsOneByte/U0490, so a
// single letter can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Letters, Cp1251Letter, testing::ValuesIn(LETTERS),
                         [](const testing::TestParamInfo<Letter>& info) { return std::string(info.param.code_point); });

// The same letters in one text: sequences of one, two and three UTF-8 bytes
// side by side each give their byte and nothing more.
TEST(Cp1251Text, LettersInARow) {
    // Built in the table's order, so the literal below must hold the same letters in the same
    // order; a new row in LETTERS needs its letter there too. Now 37 UTF-8 bytes (16 letters of
    // two, one of three, two of one) must give 19.
    std::string expected;
    for (const Letter& l : LETTERS) expected += static_cast<char>(l.expected);
    EXPECT_EQ(bytes_of(checker::cp1251(u8"ҐґЄєІіЇїЁё’АЯапря \x7F")), expected);
}

// Verdict lines as the report holds them: each row a verdict as the checker
// makes it, and the bytes of its line written out from the Windows-1251
// code page, every kind and the numbers at their limits.
struct LineRow {
    // The test name's suffix, under the same rules as a letter's code point, so a negative number
    // is spelled out, as in minus_7.
    const char* name;
    // Kept as a verdict; its line is formatted only inside the test.
    checker::Verdict verdict;
    std::string expected;
};

void PrintTo(const LineRow& r, std::ostream* os) { *os << r.name; }

using checker::acceptance;
using checker::rejection;
using checker::verdict_number;
using checker::VerdictKind;

// The parameter's type makes each number a signed 32-bit one before it reaches verdict_number.
checker::Verdict invalid_edge(std::int32_t k) { return rejection(VerdictKind::invalid_edge, verdict_number(k)); }

// A hex escape takes in every hex digit that follows it, so a number or a Latin letter a to f must
// not stand directly behind one; here a blank or a new literal comes between. The blank that ends
// the point_4096 line is part of the expected bytes and must not be trimmed. UINT64_MAX would read
// -1 if it passed through a signed type, and INT32_MIN has no positive counterpart in 32 bits.
const std::vector<LineRow> LINES = {
    {"input_missing", rejection(VerdictKind::input_missing),
     "0 - \xC2\xF5\xB3\xE4\xED\xE8\xE9 \xF4\xE0\xE9\xEB \xED\xE5 \xB3\xF1\xED\xF3\xBA"},
    {"output_missing", rejection(VerdictKind::output_missing),
     "0 - \xC2\xE8\xF5\xB3\xE4\xED\xE8\xE9 \xF4\xE0\xE9\xEB \xED\xE5 \xB3\xF1\xED\xF3\xBA"},
    {"answer_missing", rejection(VerdictKind::answer_missing),
     "0 - \xD4\xE0\xE9\xEB \xE2\xB3\xE4\xEF\xEE\xE2\xB3\xE4\xB3 \xED\xE5 \xB3\xF1\xED\xF3\xBA"},
    {"input_unopenable", rejection(VerdictKind::input_unopenable),
     "0 - \xCD\xE5\xEC\xEE\xE6\xEB\xE8\xE2\xEE \xE2\xB3\xE4\xEA\xF0\xE8\xF2\xE8 \xE2\xF5\xB3\xE4\xED\xE8\xE9 "
     "\xF4\xE0\xE9\xEB"},
    {"output_unopenable", rejection(VerdictKind::output_unopenable),
     "0 - \xCD\xE5\xEC\xEE\xE6\xEB\xE8\xE2\xEE \xE2\xB3\xE4\xEA\xF0\xE8\xF2\xE8 \xE2\xE8\xF5\xB3\xE4\xED\xE8\xE9 "
     "\xF4\xE0\xE9\xEB"},
    {"answer_unopenable", rejection(VerdictKind::answer_unopenable),
     "0 - \xCD\xE5\xEC\xEE\xE6\xEB\xE8\xE2\xEE \xE2\xB3\xE4\xEA\xF0\xE8\xF2\xE8 \xF4\xE0\xE9\xEB "
     "\xE2\xB3\xE4\xEF\xEE\xE2\xB3\xE4\xB3"},
    {"read_error", rejection(VerdictKind::read_error),
     "0 - \xEF\xEE\xEC\xE8\xEB\xEA\xE0 \xE7\xF7\xE8\xF2\xF3\xE2\xE0\xED\xED\xFF \xE2\xE8\xF5\xB3\xE4\xED\xEE\xE3\xEE "
     "\xF4\xE0\xE9\xEB\xF3"},
    {"invalid_edge_minus_7", invalid_edge(-7),
     "0 - \xED\xE5\xEF\xF0\xE8\xEF\xF3\xF1\xF2\xE8\xEC\xE8\xE9 \xED\xEE\xEC\xE5\xF0 \xF0\xE5\xE1\xF0\xE0 -7"},
    {"invalid_edge_0", invalid_edge(0),
     "0 - \xED\xE5\xEF\xF0\xE8\xEF\xF3\xF1\xF2\xE8\xEC\xE8\xE9 \xED\xEE\xEC\xE5\xF0 \xF0\xE5\xE1\xF0\xE0 0"},
    {"invalid_edge_int32_min", invalid_edge(INT32_MIN),
     "0 - \xED\xE5\xEF\xF0\xE8\xEF\xF3\xF1\xF2\xE8\xEC\xE8\xE9 \xED\xEE\xEC\xE5\xF0 \xF0\xE5\xE1\xF0\xE0 -2147483648"},
    {"invalid_edge_int32_max", invalid_edge(INT32_MAX),
     "0 - \xED\xE5\xEF\xF0\xE8\xEF\xF3\xF1\xF2\xE8\xEC\xE8\xE9 \xED\xEE\xEC\xE5\xF0 \xF0\xE5\xE1\xF0\xE0 2147483647"},
    {"edge_count_expecting_minus_1", rejection(VerdictKind::edge_count, verdict_number(3), verdict_number(-1)),
     "0 - \xCA\xB3\xEB\xFC\xEA\xB3\xF1\xF2\xFC \xF0\xE5\xE1\xE5\xF0 3 \xE2\xB3\xE4\xEC\xB3\xED\xED\xE0 \xE2\xB3\xE4 "
     "-1"},
    {"edge_count_int32_limits",
     rejection(VerdictKind::edge_count, verdict_number(INT32_MAX), verdict_number(INT32_MIN)),
     "0 - \xCA\xB3\xEB\xFC\xEA\xB3\xF1\xF2\xFC \xF0\xE5\xE1\xE5\xF0 2147483647 \xE2\xB3\xE4\xEC\xB3\xED\xED\xE0 "
     "\xE2\xB3\xE4 -2147483648"},
    {"cost_totals_unsigned_64",
     rejection(VerdictKind::cost, verdict_number(UINT64_MAX), verdict_number(std::uint64_t{0})),
     "0 - \xD1\xF3\xEC\xE0 \xE2\xE8\xF2\xF0\xE0\xF2 18446744073709551615 \xE2\xB3\xE4\xEC\xB3\xED\xED\xE0 \xE2\xB3\xE4 "
     "\xEE\xF7\xB3\xEA\xF3\xE2\xE0\xED\xEE\xBF 0"},
    {"point_4096", rejection(VerdictKind::point_unreachable, verdict_number(4096)),
     "0 - \xCF\xF3\xED\xEA\xF2 4096 \xED\xE5\xE4\xEE\xF1\xFF\xE6\xED\xE8\xE9 "},
    {"accepted_with_minus_32768_points", acceptance(INT16_MIN), "-32768 - \xC2\xF1\xE5 \xE3\xE0\xF0\xE0\xE7\xE4"},
    {"accepted_with_32767_points", acceptance(INT16_MAX), "32767 - \xC2\xF1\xE5 \xE3\xE0\xF0\xE0\xE7\xE4"},
    {"accepted_with_0_points", acceptance(0), "0 - \xC2\xF1\xE5 \xE3\xE0\xF0\xE0\xE7\xE4"},
};

class VerdictLineBytes : public testing::TestWithParam<LineRow> {};

TEST_P(VerdictLineBytes, AreTheCodePagesBytes) {
    // The temporary line lives until the whole expression ends, so its bytes are still there when
    // bytes_of copies them.
    EXPECT_EQ(bytes_of(checker::VerdictLine(GetParam().verdict)), GetParam().expected);
}

// Row names become test names, as in Lines/VerdictLineBytes.AreTheCodePagesBytes/input_missing;
// GoogleTest refuses two rows of the same name.
INSTANTIATE_TEST_SUITE_P(Lines, VerdictLineBytes, testing::ValuesIn(LINES),
                         [](const testing::TestParamInfo<LineRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace unit
