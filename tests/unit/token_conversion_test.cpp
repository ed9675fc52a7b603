// Token conversion: every prefix, sign and limit, both types; the same table
// read back through the scanner, whose short decimal tokens take another path.
#include <cstdint>
#include <cstdlib>
#include <limits>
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

INSTANTIATE_TEST_SUITE_P(Table, TokenConversion, testing::ValuesIn(CONVERSIONS), conversion_name);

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
// token can end at, and the last one ended by the end of the file.
class TokensInFile : public ScratchFiles {
protected:
    void read_table_back(Type type) {
        static const std::vector<std::string> SEPARATORS = {"\n", " ", "\0"s, "\t", "\x0c", "\r\n", "\x1f"};
        std::vector<const Conversion*> rows;
        std::string bytes;
        for (const Conversion& c : CONVERSIONS) {
            if (c.type != type || c.token.empty()) continue;
            if (!rows.empty()) bytes += SEPARATORS[rows.size() % SEPARATORS.size()];
            bytes += c.token;
            rows.push_back(&c);
        }
        open_data(bytes);
        for (const Conversion* c : rows) {
            SCOPED_TRACE(testing::Message() << "token " << escaped(c->token));
            const std::int64_t got =
                type == S ? std::int64_t{textio::read_signed(file)} : std::int64_t{textio::read_unsigned(file)};
            EXPECT_EQ(got, c->value);
            EXPECT_EQ(textio::take_io_error(), c->valid ? 0 : textio::IO_INVALID_INPUT);
        }
        EXPECT_TRUE(textio::at_end_of_data(file));
        EXPECT_EQ(textio::io_error, 0);
    }
};

TEST_F(TokensInFile, SignedReadsAgreeWithTheTable) { read_table_back(S); }
TEST_F(TokensInFile, UnsignedReadsAgreeWithTheTable) { read_table_back(U); }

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
