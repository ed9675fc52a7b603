// Token conversion: every prefix, sign and limit, both types, and the bytes
// on either side of every class boundary; the same table read back through
// the scanner in place and by the general rules, as single numbers and as
// each number of an edge line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "scratch_files.h"
#include "textio/number.h"
#include "textio/runtime.h"
#include "textio/textfile.h"

namespace unit {
namespace {

using namespace std::string_literals;

enum class Type { signed32, unsigned32 };

struct Conversion {
    std::string token;
    Type type;
    std::int64_t value;  // 0 for an invalid token
    bool valid;
};

constexpr Type S = Type::signed32;
constexpr Type U = Type::unsigned32;
constexpr bool OK = true;
constexpr bool BAD = false;

const std::string ones32(32, '1');

const std::vector<Conversion> CONVERSIONS = {
    // decimal, signs and leading zeros
    {"0", S, 0, OK},
    {"7", S, 7, OK},
    {"+7", S, 7, OK},
    {"007", S, 7, OK},
    {"-7", S, -7, OK},
    {"-0", S, 0, OK},
    {"+0", S, 0, OK},
    {"000000000000000000000000000000042", S, 42, OK},
    {"123456789", S, 123456789, OK},
    {"1234567890", S, 1234567890, OK},
    // decimal limits of the signed read
    {"2147483647", S, 2147483647, OK},
    {"+2147483647", S, 2147483647, OK},
    {"0002147483647", S, 2147483647, OK},
    {"2147483648", S, 0, BAD},
    {"+2147483648", S, 0, BAD},
    {"-2147483648", S, -2147483648LL, OK},
    {"-0000002147483648", S, -2147483648LL, OK},
    {"-2147483649", S, 0, BAD},
    {"2147483650", S, 0, BAD},
    {"3000000000", S, 0, BAD},
    {"4294967295", S, 0, BAD},
    {"21474836470", S, 0, BAD},
    // base 16: every prefix, digit case, bit patterns and their negation
    {"$1F", S, 31, OK},
    {"x1F", S, 31, OK},
    {"X1f", S, 31, OK},
    {"0x1F", S, 31, OK},
    {"0X1f", S, 31, OK},
    {"$aBcDeF", S, 0xABCDEF, OK},
    {"$0", S, 0, OK},
    {"0x0", S, 0, OK},
    {"+$10", S, 16, OK},
    {"-x10", S, -16, OK},
    {"-0x10", S, -16, OK},
    {"$7FFFFFFF", S, 2147483647, OK},
    {"$80000000", S, -2147483648LL, OK},
    {"$FFFFFFFF", S, -1, OK},
    {"$0000000000FFFFFFFF", S, -1, OK},
    {"-$1", S, -1, OK},
    {"-$80000000", S, -2147483648LL, OK},
    {"-$FFFFFFFF", S, 1, OK},
    {"$100000000", S, 0, BAD},
    {"-$100000000", S, 0, BAD},
    {"0x1FFFFFFFF", S, 0, BAD},
    {"$FFFFFFFF0", S, 0, BAD},
    // base 2 and base 8
    {"%101", S, 5, OK},
    {"%0", S, 0, OK},
    {"-%1", S, -1, OK},
    {"%" + ones32, S, -1, OK},
    {"%1" + ones32, S, 0, BAD},
    {"&17", S, 15, OK},
    {"&777", S, 511, OK},
    {"-&7", S, -7, OK},
    {"&37777777777", S, -1, OK},
    {"&40000000000", S, 0, BAD},
    // a sign or a prefix with no digit
    {"", S, 0, BAD},
    {"+", S, 0, BAD},
    {"-", S, 0, BAD},
    {"$", S, 0, BAD},
    {"x", S, 0, BAD},
    {"X", S, 0, BAD},
    {"0x", S, 0, BAD},
    {"0X", S, 0, BAD},
    {"-x", S, 0, BAD},
    {"+0X", S, 0, BAD},
    {"%", S, 0, BAD},
    {"&", S, 0, BAD},
    {"-$", S, 0, BAD},
    // digits not below the base, and bytes that are no digit at all
    {"&8", S, 0, BAD},
    {"%2", S, 0, BAD},
    {"1A", S, 0, BAD},
    {"1a", S, 0, BAD},
    {"A", S, 0, BAD},
    {"$G", S, 0, BAD},
    {"xg", S, 0, BAD},
    {"12abc", S, 0, BAD},
    {"1.5", S, 0, BAD},
    {"1,2", S, 0, BAD},
    {"1e3", S, 0, BAD},
    {"--1", S, 0, BAD},
    {"+-1", S, 0, BAD},
    {"-+1", S, 0, BAD},
    {"1-", S, 0, BAD},
    {"1+", S, 0, BAD},
    {"$-1", S, 0, BAD},
    {"x+1", S, 0, BAD},
    {"$$1", S, 0, BAD},
    {"0x$1", S, 0, BAD},
    {"00x1", S, 0, BAD},
    {"0xx1", S, 0, BAD},
    {"1%", S, 0, BAD},
    {"1&", S, 0, BAD},
    // bytes above 127, some of which are digits with the top bit set
    {"\x80", S, 0, BAD},
    {"1\xff", S, 0, BAD},
    {"\xb1", S, 0, BAD},
    {"$\xc1", S, 0, BAD},
    {"\xb3\xf1", S, 0, BAD},
    // unsigned: the whole 32-bit range, no minus at all
    {"0", U, 0, OK},
    {"+7", U, 7, OK},
    {"007", U, 7, OK},
    {"65536", U, 65536, OK},
    {"2147483648", U, 2147483648LL, OK},
    {"4294967295", U, 4294967295LL, OK},
    {"+4294967295", U, 4294967295LL, OK},
    {"0004294967295", U, 4294967295LL, OK},
    {"4294967296", U, 0, BAD},
    {"4294967300", U, 0, BAD},
    {"5000000000", U, 0, BAD},
    {"42949672950", U, 0, BAD},
    {"-0", U, 0, BAD},
    {"-1", U, 0, BAD},
    {"-$1", U, 0, BAD},
    {"-%0", U, 0, BAD},
    {"X1f", U, 31, OK},
    {"0x1F", U, 31, OK},
    {"$FFFFFFFF", U, 4294967295LL, OK},
    {"$100000000", U, 0, BAD},
    {"%" + ones32, U, 4294967295LL, OK},
    {"%1" + ones32, U, 0, BAD},
    {"&37777777777", U, 4294967295LL, OK},
    {"&40000000000", U, 0, BAD},
    {"+", U, 0, BAD},
    {"-", U, 0, BAD},
    {"0x", U, 0, BAD},
    {"&8", U, 0, BAD},
    {"%2", U, 0, BAD},
    {"1A", U, 0, BAD},
    {"12abc", U, 0, BAD},
    {"1e3", U, 0, BAD},
    {"\x80", U, 0, BAD},
};

// The neighbours of the digits ('/' and ':') and of 0x7F, behind 0 to 10
// digits and before one: every place of the eight-digit step of the
// in-place reads, and the ninth and tenth digit behind it.
std::vector<Conversion> boundary_neighbours() {
    std::vector<Conversion> rows;
    const std::string digits = "1234567890";
    for (const char neighbour : {'/', ':', '\x7e', '\x7f', '\x80'}) {
        for (const Type type : {S, U}) {
            for (std::size_t n = 0; n <= digits.size(); ++n)
                rows.push_back({digits.substr(0, n) + neighbour, type, 0, BAD});
            rows.push_back({std::string(1, neighbour) + "1", type, 0, BAD});
            rows.push_back({"12" + std::string(1, neighbour) + "34", type, 0, BAD});
        }
    }
    // Tokens of digits alone with '0' and '9', the digits next to the
    // neighbours, over the eight-digit step and the ninth and tenth digit.
    for (const Type type : {S, U}) {
        rows.push_back({"0000000000", type, 0, OK});
        rows.push_back({"999999999", type, 999999999, OK});
        rows.push_back({"9999999999", type, 0, BAD});
        rows.push_back({"1000000009", type, 1000000009, OK});
        rows.push_back({"90000000", type, 90000000, OK});
        rows.push_back({"09", type, 9, OK});
    }
    return rows;
}

// The table with the neighbours that it does not hold already.
const std::vector<Conversion> ALL_CONVERSIONS = [] {
    std::vector<Conversion> all = CONVERSIONS;
    for (const Conversion& c : boundary_neighbours()) {
        const auto same = [&c](const Conversion& d) { return d.token == c.token && d.type == c.type; };
        if (std::find_if(all.begin(), all.end(), same) == all.end()) all.push_back(c);
    }
    return all;
}();

// A test name for the token: letters and digits as they stand, every other
// byte by name, the parts joined by underscores.
std::string escaped(const std::string& token) {
    if (token.empty()) return "empty";
    std::string out;
    bool in_run = false;
    auto part = [&out](const std::string& p) {
        if (!out.empty()) out += '_';
        out += p;
    };
    for (unsigned char c : token) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            if (!in_run) part("");
            out += static_cast<char>(c);
            in_run = true;
            continue;
        }
        in_run = false;
        switch (c) {
            case '+': part("plus"); break;
            case '-': part("minus"); break;
            case '$': part("dollar"); break;
            case '%': part("percent"); break;
            case '&': part("amp"); break;
            case '.': part("dot"); break;
            case ',': part("comma"); break;
            default: {
                static constexpr char HEX[] = "0123456789ABCDEF";
                part(std::string("byte") + HEX[c >> 4] + HEX[c & 15]);
            }
        }
    }
    return out;
}

void PrintTo(const Conversion& c, std::ostream* os) {
    *os << (c.type == S ? "signed " : "unsigned ") << escaped(c.token);
}

std::string conversion_name(const testing::TestParamInfo<Conversion>& info) {
    return (info.param.type == S ? "signed_" : "unsigned_") + escaped(info.param.token);
}

class TokenConversion : public testing::TestWithParam<Conversion> {};

TEST_P(TokenConversion, GivesValueOrRejects) {
    const Conversion& c = GetParam();
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.token.data());
    const auto size = static_cast<std::int32_t>(c.token.size());
    if (c.type == S) {
        std::int32_t out = 12345;
        EXPECT_EQ(textio::convert_signed(bytes, size, out), c.valid);
        EXPECT_EQ(out, c.value);
    } else {
        std::uint32_t out = 12345;
        EXPECT_EQ(textio::convert_unsigned(bytes, size, out), c.valid);
        EXPECT_EQ(out, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TokenConversion, testing::ValuesIn(ALL_CONVERSIONS), conversion_name);

// The conversion looks at the given bytes only, never at what follows them.
TEST(TokenConversionBounds, StopsAtTheGivenSize) {
    const auto* text = reinterpret_cast<const unsigned char*>("0x1F-5 123");
    std::int32_t s = 99;
    EXPECT_TRUE(textio::convert_signed(text, 1, s));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(textio::convert_signed(text, 3, s));  // "0x1"
    EXPECT_EQ(s, 1);
    EXPECT_FALSE(textio::convert_signed(text + 4, 1, s));  // "-"
    EXPECT_EQ(s, 0);
    std::uint32_t u = 99;
    EXPECT_TRUE(textio::convert_unsigned(text + 7, 2, u));  // "12"
    EXPECT_EQ(u, 12u);
}

// Every token of the table read from a file, with each of the separators a
// token can end at (among them the neighbours of 9, 10, 13, 26 and 32 that
// are blanks), and the last one ended by the end of the file; each token but
// the first stands where the in-place read takes it. Read in place and by
// the general rules.
const std::vector<std::string> SEPARATORS = {"\n",   " ",    "\0"s,  "\t",   "\x0c", "\r\n", "\x1f",
                                             "\x08", "\x0b", "\x0e", "\x19", "\x1b", "\r",   "  "};

class TokensInFile : public ScratchFiles {
protected:
    void read_table_back(Type type, Path path) {
        SCOPED_TRACE(path_name(path));
        std::vector<const Conversion*> rows;
        std::string bytes;
        for (const Conversion& c : ALL_CONVERSIONS) {
            if (c.type != type || c.token.empty()) continue;
            if (!rows.empty()) bytes += SEPARATORS[rows.size() % SEPARATORS.size()];
            bytes += c.token;
            rows.push_back(&c);
        }
        open_data(bytes);
        for (const Conversion* c : rows) {
            SCOPED_TRACE(testing::Message() << "token " << escaped(c->token));
            const std::int64_t got =
                type == S ? std::int64_t{read_signed_by(path, file)} : std::int64_t{read_unsigned_by(path, file)};
            EXPECT_EQ(got, c->value);
            EXPECT_EQ(textio::take_io_error(), c->valid ? 0 : textio::IO_INVALID_INPUT);
        }
        EXPECT_TRUE(textio::at_end_of_data(file));
        EXPECT_EQ(textio::io_error, 0);
        reset_files();
    }
};

TEST_F(TokensInFile, SignedReadsAgreeWithTheTable) {
    for (const Path path : BOTH_PATHS) read_table_back(S, path);
}
TEST_F(TokensInFile, UnsignedReadsAgreeWithTheTable) {
    for (const Path path : BOTH_PATHS) read_table_back(U, path);
}

// Every token of the table as each number of an edge line ("T 8 9", "7 T 9",
// "7 8 T"; A and B unsigned, W signed), the lines one after another, read by
// the line reads in place (the reader with its scalar step and with its SSE2
// step, and the single line read) and, in a copy, by the general rules'
// steps: the same numbers and codes line by line.
class TokensInLines : public ScratchFiles {};

struct LineRead {
    std::uint32_t a, b;
    std::int32_t c;
    std::uint16_t code;
    bool operator==(const LineRead&) const = default;
};

void PrintTo(const LineRead& l, std::ostream* os) { *os << l.a << " " << l.b << " " << l.c << " code " << l.code; }

LineRead general_steps(textio::TextFile& f) {
    const textio::LineOfThree l = line_by_general_steps(f);
    return {l.a, l.b, l.c, textio::take_io_error()};
}

TEST_F(TokensInLines, EveryPlaceOfTheLineAgreesWithTheGeneralRules) {
    std::string bytes;
    int shape = 0;
    for (const Conversion& c : ALL_CONVERSIONS) {
        if (c.token.empty()) continue;
        for (int place = 0; place < 3; ++place, ++shape) {
            std::string numbers[3] = {"7", "8", "9"};
            numbers[place] = c.token;
            bytes += numbers[0] + " " + numbers[1] + " " + numbers[2] + (shape % 3 == 2 ? "\r\n" : "\n");
        }
    }
    bytes += "5 6 7\n";
    const std::string copy = write("copy", bytes);
    for (int step = 0; step < 3; ++step) {
        static const char* const STEPS[] = {"reader, scalar step", "reader, SSE2 step", "line read"};
        SCOPED_TRACE(STEPS[step]);
#if !MSTCHECK_SSE2_LINES
        if (step == 1) continue;
#endif
        open_data(bytes);
        textio::open_for_reading(second, copy.c_str());
        ASSERT_EQ(textio::take_io_error(), 0);
        int line = 0;
        {
            std::optional<textio::LineOfThreeReader> reader;
            if (step < 2) reader.emplace(file);
            while (!textio::reads_only_zeros_general(second)) {
                SCOPED_TRACE(testing::Message() << "line " << ++line);
                const LineRead want = general_steps(second);
                textio::LineOfThree got{};
                if (step == 0) got = reader->next();
#if MSTCHECK_SSE2_LINES
                if (step == 1) got = reader->next_sse2();
#endif
                if (step == 2) got = textio::read_line_of_three(file);
                ASSERT_EQ((LineRead{got.a, got.b, got.c, textio::take_io_error()}), want);
            }
        }
        EXPECT_TRUE(textio::reads_only_zeros_general(file));
        EXPECT_GT(line, 300);
        reset_files();
    }
}

// Argument 1 is one whole number: blanks and tabs before it are passed over,
// anything else that is not part of the number makes it fail.
struct Argument {
    const char* text;
    std::int32_t value;
};

// Each conversion runs in a child process: a failing one ends the process.
TEST(ArgumentConversionDeathTest, AcceptsWholeNumbers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Argument cases[] = {
        {"5", 5},
        {"+5", 5},
        {"005", 5},
        {"  5", 5},
        {"\t 5", 5},
        {"$10", 16},
        {"$FFFF8000", -32768},
        {"-32769", -32769},
        {"40000", 40000},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
    };
    for (const Argument& a : cases) {
        SCOPED_TRACE(escaped(a.text));
        EXPECT_EXIT(std::_Exit(textio::integer_from_argument(a.text) == a.value ? 0 : 1), testing::ExitedWithCode(0),
                    "");
    }
}

TEST(ArgumentConversionDeathTest, StopsOnTextThatIsNotOneNumber) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* text : {"", "   ", "\t", "7 ", "5\t", " +", "2147483648", "abc", "1\n"}) {
        SCOPED_TRACE(escaped(text));
        // The diagnostic goes to standard output; hand it to the matcher.
        EXPECT_EXIT((dup2(STDERR_FILENO, STDOUT_FILENO), textio::integer_from_argument(text)),
                    testing::ExitedWithCode(textio::FATAL_STATUS), "EConvertError : \".*\" is an invalid integer");
    }
}

}  // namespace
}  // namespace unit
