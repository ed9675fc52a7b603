// The in-place steps of textio/fast_paths.h held to the plain rules inside
// this binary: every byte value through each byte classifier, the
// eight-digit step in every place, and the whole-line steps (scalar and
// SSE2) against each other on lines made of the bytes around every class
// boundary. The plain rule for a byte, from the reading rules:
//   26            the end-of-data mark
//   0..32 but 26  a blank, which ends a token
//   33..255       a token byte; '0'..'9' are the decimal digits
// and the end-of-data test passes over 9, 10, 13 and 32 alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "textio/runtime.h"
#include "textio/textfile.h"

namespace unit {
namespace {

namespace fast = textio::fast;

// The byte classes of the number syntax, written out byte by byte: the
// digits; the blanks that end a token (0 to 32 but 26); the end mark; the
// blanks the end-of-data test passes over.
const std::string DIGITS = "0123456789";
const std::string TOKEN_ENDS(
    "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1B\x1C"
    "\x1D\x1E\x1F\x20",
    32);
const std::string PASSED_OVER = "\t\n\r ";

bool in(const std::string& set, int c) { return set.find(static_cast<char>(c)) != std::string::npos; }
bool is_end_mark(int c) { return c == 0x1A; }
bool is_blank(int c) { return in(TOKEN_ENDS, c); }
bool is_digit(int c) { return in(DIGITS, c); }
bool is_passed_over(int c) { return in(PASSED_OVER, c); }

std::string byte_name(int c) { return testing::PrintToString(static_cast<unsigned char>(c)); }

TEST(ByteClassifiers, DigitForEveryByte) {
    for (int c = 0; c < 256; ++c) EXPECT_EQ(fast::is_digit(static_cast<unsigned char>(c)), is_digit(c)) << byte_name(c);
}

TEST(ByteClassifiers, EndsTokenForEveryByte) {
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(fast::ends_token(static_cast<unsigned char>(c)), is_blank(c)) << byte_name(c);
}

// past_blanks stops at the first byte that is no blank, or gives up at 26.
TEST(ByteClassifiers, PastBlanksForEveryByte) {
    for (int c = 0; c < 256; ++c) {
        const unsigned char bytes[] = {static_cast<unsigned char>(c), 'x', 26};
        const unsigned char* got = fast::past_blanks(bytes);
        const unsigned char* want = is_end_mark(c) ? nullptr : is_blank(c) ? bytes + 1 : bytes;
        EXPECT_EQ(got, want) << byte_name(c);
    }
}

std::uint64_t chunk_of(const unsigned char (&bytes)[8]) {
    std::uint64_t chunk;
    std::memcpy(&chunk, bytes, 8);
    return chunk;
}

// Every byte value in each of the eight places, digits before it and either
// digits or blanks behind it: the count is the digits that lead, so a borrow
// or a carry from the byte must not reach the bytes before it.
TEST(ByteClassifiers, LeadingDigitCountForEveryByteInEveryPlace) {
    for (int place = 0; place < 8; ++place) {
        for (int c = 0; c < 256; ++c) {
            for (const int behind : {int{'5'}, int{' '}, int{'0'}, int{'9'}, 0xFF}) {
                unsigned char bytes[8];
                for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(i < place ? '0' + i : behind);
                bytes[place] = static_cast<unsigned char>(c);
                int want = 0;
                while (want < 8 && is_digit(bytes[want])) ++want;
                // The count of both builds, the 64-bit one and the 32-bit one.
                EXPECT_EQ(fast::leading_digit_count<false>(chunk_of(bytes)), want)
                    << byte_name(c) << " in place " << place << ", " << byte_name(behind) << " behind";
                EXPECT_EQ(fast::leading_digit_count<true>(chunk_of(bytes)), want)
                    << byte_name(c) << " in place " << place << ", " << byte_name(behind) << " behind, by halves";
            }
        }
    }
}

// The value of the first N digits, for N = 1..8, of digit runs of every
// kind, whatever follows them in the chunk.
TEST(ByteClassifiers, ValueOfLeadingDigitsInEveryLength) {
    std::uint32_t state = 7;
    for (int round = 0; round < 20000; ++round) {
        unsigned char bytes[8];
        for (unsigned char& b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<unsigned char>((state >> 24) % 3 == 0 ? (state >> 8) & 0xFF : '0' + (state >> 16) % 10);
        }
        for (int i = 0; i < 8; ++i)
            if (round % 5 == 0) bytes[i] = static_cast<unsigned char>(i % 2 == 0 ? '9' : '0');
        int n = 0;
        while (n < 8 && is_digit(bytes[n])) ++n;
        if (n == 0) continue;
        for (int take = 1; take <= n; ++take) {
            std::uint32_t want = 0;
            for (int i = 0; i < take; ++i) want = want * 10 + (bytes[i] - '0');
            EXPECT_EQ(fast::value_of_leading_digits(chunk_of(bytes), take), want);
        }
    }
}

#if MSTCHECK_SSE2_LINES
// Every byte value in each of the sixteen places, the others digits or not.
TEST(ByteClassifiers, Sse2DigitBitsForEveryByteInEveryPlace) {
    for (int place = 0; place < 16; ++place) {
        for (int c = 0; c < 256; ++c) {
            for (const unsigned char others : {'7', ':', '/', ' '}) {
                unsigned char bytes[16];
                std::memset(bytes, others, sizeof bytes);
                bytes[place] = static_cast<unsigned char>(c);
                std::uint32_t want = 0;
                for (int i = 0; i < 16; ++i) want |= is_digit(bytes[i]) ? 1u << i : 0u;
                EXPECT_EQ(fast::sse2::digit_bits(bytes), want) << byte_name(c) << " in place " << place;
            }
        }
    }
}

// The runs of blanks and of what the end-of-data test passes over, sixteen
// bytes at a time by SSE2 and 64 by AVX2, held to their plain twins, byte by
// byte: every byte value in each place of three 64-byte loads' worth of a
// run, from places on either side of a load's border, in runs of each kind
// of byte of the class, the sentinel ending each.
TEST(ByteClassifiers, RunsForEveryByteInEveryPlace) {
    using Run = const unsigned char* (*)(const unsigned char*);
    std::vector<std::pair<const char*, std::pair<Run, Run>>> steps = {
        {"SSE2", {fast::sse2::past_run<fast::sse2::blank_bits>, fast::sse2::past_run<fast::sse2::passed_over_bits>}}};
#if MSTCHECK_AVX2_BLOCKS
    if (fast::avx2::processor_has())
        steps.push_back({"AVX2", {fast::avx2::past_blanks_run, fast::avx2::past_passed_over_run}});
#endif
    constexpr int RUN = 3 * 64;
    for (const auto& [step, runs] : steps) {
        for (const unsigned char filler : {' ', '\n', '\t', '\r', '\0', '\x1f', '\x01'}) {
            for (int place = 0; place < RUN; ++place) {
                for (int c = 0; c < 256; ++c) {
                    unsigned char bytes[RUN + 1 + textio::BUFFER_SLACK];
                    std::memset(bytes, filler, RUN);
                    bytes[RUN] = 26;
                    std::memset(bytes + RUN + 1, ' ', textio::BUFFER_SLACK);
                    bytes[place] = static_cast<unsigned char>(c);
                    for (const int from : {0, 1, 15, 16, 17, 31, 32, 63, 64, 65}) {
                        const unsigned char* const p = bytes + from;
                        ASSERT_EQ(runs.first(p), fast::past_run_by_bytes<fast::ends_token>(p))
                            << step << ": " << byte_name(c) << " in place " << place << " in " << byte_name(filler)
                            << " from " << from;
                        ASSERT_EQ(runs.second(p), fast::past_run_by_bytes<fast::passed_over_at_end>(p))
                            << step << ": " << byte_name(c) << " in place " << place << " in " << byte_name(filler)
                            << " from " << from;
                    }
                }
            }
        }
    }
}
#endif

// The general rules' own classes, byte by byte through files: a byte
// between two digits, and a byte after a number before the end of the file.
class GeneralClasses : public ScratchFiles {};

TEST_F(GeneralClasses, EveryByteBetweenTwoDigitsAndAfterANumber) {
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(byte_name(c));
        const std::string between = std::string("1") + static_cast<char>(c) + "2";
        for (const Path path : BOTH_PATHS) {
            SCOPED_TRACE(path_name(path));
            open_data(between);
            const std::int32_t first = read_signed_by(path, file);
            const std::uint16_t first_code = textio::take_io_error();
            const std::int32_t second_number = read_signed_by(path, file);
            if (is_end_mark(c)) {
                EXPECT_EQ(first, 1);
                EXPECT_EQ(second_number, 0);  // the data ended at the mark
            } else if (is_blank(c)) {
                EXPECT_EQ(first, 1);
                EXPECT_EQ(second_number, 2);
            } else if (is_digit(c)) {
                EXPECT_EQ(first, 100 + 10 * (c - '0') + 2);
            } else {
                EXPECT_EQ(first, 0);  // one token, and not a number
                EXPECT_EQ(first_code, textio::IO_INVALID_INPUT);
            }
            if (is_blank(c) || is_end_mark(c)) {
                EXPECT_EQ(first_code, 0);
            }
            reset_files();

            open_data(std::string("1") + static_cast<char>(c));
            EXPECT_EQ(read_signed_by(path, file), is_digit(c) ? 10 + (c - '0') : is_blank(c) || is_end_mark(c) ? 1 : 0);
            textio::take_io_error();
            if (is_blank(c) || is_end_mark(c)) {
                EXPECT_EQ(textio::at_end_of_data(file), is_passed_over(c) || is_end_mark(c));
            }
            reset_files();
        }
    }
}

// The whole-line steps on bytes in memory laid out as the scanner's buffer:
// the data, the sentinel 26, then slack that holds digits, so that a step
// that looked past the sentinel would read more numbers.
struct StepResult {
    std::int64_t next;  // the offset of the next line, -1 for none
    textio::LineOfThree line;
};

constexpr std::size_t SLACK = 64;

template <bool SIGNED_LAST, bool SSE2>
StepResult step_on(const std::string& data) {
    std::vector<unsigned char> buffer(data.begin(), data.end());
    buffer.push_back(26);
    buffer.resize(buffer.size() + SLACK, '7');
    textio::LineOfThree line{};
    const unsigned char* next = nullptr;
#if MSTCHECK_SSE2_LINES
    if constexpr (SSE2) next = fast::sse2::plain_line_of_three<SIGNED_LAST>(buffer.data(), line);
#endif
    if constexpr (!SSE2) next = fast::plain_line_of_three<SIGNED_LAST>(buffer.data(), line);
    if (next == nullptr) return {-1, {}};
    return {next - buffer.data(), line};
}

void expect_same(const StepResult& got, const StepResult& want, const std::string& data) {
    const std::string shown = testing::PrintToString(data);
    ASSERT_EQ(got.next, want.next) << shown;
    if (want.next < 0) return;
    EXPECT_EQ(got.line.a, want.line.a) << shown;
    EXPECT_EQ(got.line.b, want.line.b) << shown;
    EXPECT_EQ(got.line.c, want.line.c) << shown;
}

// What the general rules make of the line: the three reads and the line
// skip, and where the next line starts; the in-place step either takes the
// line to the same result or leaves it (-1).
class LineSteps : public ScratchFiles {
protected:
    template <bool SIGNED_LAST>
    void expect_taken_as_the_general_rules_take_it(const std::string& data, const StepResult& step) {
        if (step.next < 0) return;
        open_data(data + "\n9");
        const std::uint32_t a = textio::read_unsigned_general(file);
        const std::uint32_t b = textio::read_unsigned_general(file);
        const std::int32_t c = textio::read_signed_general(file);
        textio::skip_line_general(file);
        const std::string shown = testing::PrintToString(data);
        EXPECT_EQ(textio::io_error, 0) << shown;
        EXPECT_EQ(step.line.a, a) << shown;
        EXPECT_EQ(step.line.b, b) << shown;
        EXPECT_EQ(step.line.c, c) << shown;
        EXPECT_EQ(textio::next_byte_offset(file), step.next) << shown;
        reset_files();
    }
};

// A line made of the numbers and separators below: every length of number
// the steps tell apart, the neighbours of the digits and of 0x7F inside and
// behind them, signs, and every blank that the steps treat apart.
std::vector<std::string> interesting_lines() {
    const std::vector<std::string> numbers = {
        "0",          "7",           "12",        "4096",        "65535",      "65536",      "1234567",
        "12345678",   "123456789",   "999999999", "1000000000",  "2147483647", "2147483648", "4294967295",
        "4294967296", "00000000001", "-5",        "+5",          "-0",         "1:",         ":1",
        "1/",         "/1",          "12345678:", "123456789:",  "1\x7f",      "1\x7e",      "1\x80",
        "x1",         "$1F",         "1a",        "-2147483648", "-2147483649"};
    const std::vector<std::string> blanks = {" ", "\t", "\x01", "\x1f", "\x1a", "  ", std::string(1, '\0')};
    const std::vector<std::string> ends = {"\n", "\r\n", "\r", " \n", "\x1a", "", " 17\n", "\n\r", "\x0c\n"};
    std::vector<std::string> lines;
    std::uint32_t state = 99;
    auto pick = [&state](const std::vector<std::string>& from) -> const std::string& {
        state = state * 1664525u + 1013904223u;
        return from[(state >> 8) % from.size()];
    };
    for (const std::string& a : numbers)
        for (const std::string& w : numbers) {
            lines.push_back(a + " 2 " + w + "\n");
            lines.push_back("1 " + a + " " + w + pick(ends));
            lines.push_back(a + pick(blanks) + w + pick(blanks) + pick(numbers) + pick(ends));
        }
    for (int i = 0; i < 20000; ++i) {
        std::string line = i % 7 == 0 ? pick(blanks) : "";
        line += pick(numbers) + pick(blanks) + pick(numbers) + pick(blanks) + pick(numbers) + pick(ends);
        lines.push_back(line);
    }
    return lines;
}

TEST_F(LineSteps, Sse2StepAgreesWithTheScalarStep) {
#if !MSTCHECK_SSE2_LINES
    GTEST_SKIP() << "no SSE2 step on this processor family";
#else
    for (const std::string& line : interesting_lines()) {
        expect_same(step_on<false, true>(line), step_on<false, false>(line), line);
        expect_same(step_on<true, true>(line), step_on<true, false>(line), line);
        // The same line with the next one behind it, and cut short.
        expect_same(step_on<false, true>(line + "1 2 3\n"), step_on<false, false>(line + "1 2 3\n"), line);
        for (std::size_t cut = 0; cut < line.size(); ++cut) {
            const std::string part = line.substr(0, cut);
            expect_same(step_on<false, true>(part), step_on<false, false>(part), part);
        }
    }
#endif
}

// Each line in a file of its own: the pairs, and one in ten of the others.
TEST_F(LineSteps, StepsTakeALineAsTheGeneralRulesDo) {
    const std::vector<std::string> lines = interesting_lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i >= lines.size() - 20000 && i % 10 != 0) continue;
        expect_taken_as_the_general_rules_take_it<false>(lines[i], step_on<false, false>(lines[i]));
        expect_taken_as_the_general_rules_take_it<true>(lines[i], step_on<true, false>(lines[i]));
    }
}

// The usual line is taken in place, by both steps: the point of them.
TEST_F(LineSteps, UsualLinesAreTakenInPlace) {
    for (const std::string line : {"1 2 3\n", "4096 4095 999999999\n", "12345678 87654321 123456789\r\n", "1 2 3 \n"}) {
        EXPECT_GE((step_on<false, false>(line).next), 0) << line;
#if MSTCHECK_SSE2_LINES
        EXPECT_GE((step_on<false, true>(line).next), 0) << line;
#endif
    }
}

// The test switches that choose the implementation, read at the start of a
// run: MSTCHECK_STEP names one exactly, MSTCHECK_SCALAR_STEP=1 is scalar and
// wins, anything else leaves the best.
TEST(TestSwitches, StepLimitFromTheEnvironment) {
    using textio::fast::Step;
    struct Row {
        const char* step;
        const char* scalar;
        Step limit;
    };
    const Row rows[] = {
        {nullptr, nullptr, Step::avx2}, {"scalar", nullptr, Step::scalar}, {"sse2", nullptr, Step::sse2},
        {"avx2", nullptr, Step::avx2},  {"SSE2", nullptr, Step::avx2},     {"sse2 ", nullptr, Step::avx2},
        {"", nullptr, Step::avx2},      {"sse", nullptr, Step::avx2},      {nullptr, "1", Step::scalar},
        {nullptr, "0", Step::avx2},     {nullptr, "11", Step::avx2},       {nullptr, "", Step::avx2},
        {"sse2", "1", Step::scalar},    {"avx2", "1", Step::scalar},       {"scalar", "0", Step::scalar},
    };
    const Step before = textio::fast::step_limit;
    for (const Row& row : rows) {
        const auto set = [](const char* name, const char* value) {
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("MSTCHECK_STEP", row.step);
        set("MSTCHECK_SCALAR_STEP", row.scalar);
        textio::take_test_switches();
        EXPECT_EQ(textio::fast::step_limit, row.limit)
            << (row.step ? row.step : "(unset)") << ", " << (row.scalar ? row.scalar : "(unset)");
#if MSTCHECK_SSE2_LINES
        EXPECT_EQ(textio::fast::sse2::usable(), row.limit >= Step::sse2);
#endif
#if MSTCHECK_AVX2_BLOCKS
        EXPECT_EQ(textio::fast::avx2::usable(), row.limit == Step::avx2 && textio::fast::avx2::processor_has());
#endif
    }
    unsetenv("MSTCHECK_STEP");
    unsetenv("MSTCHECK_SCALAR_STEP");
    textio::fast::step_limit = before;
}

}  // namespace
}  // namespace unit
