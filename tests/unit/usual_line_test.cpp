// The check of the usual edge line without its conversion
// (fast::usual_line_end and its SSE2 twin) held to what the line is: both
// steps take exactly the lines of the usual form, "A B W" with A and B of 1
// to 4 digits, W of 1 to 9, one space between them and a LF or CR LF end,
// and end where that line ends; and the plain twin, the full read of each
// line that they take, must find it valid, in range, and end there too, with
// its end points where the steps say they lie against a bound.
// The lines: every byte value in every position of the longest and the
// shortest usual lines and of one between, every count of digits from none
// to one past the longest in each number with every line end, and each of
// them cut short at the buffer's end.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "textio/textfile.h"

namespace unit {
namespace {

namespace fast = textio::fast;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// How many bytes the usual line at the start of DATA takes, -1 when DATA
// does not start with one: the form, byte by byte.
std::int64_t usual_form(const std::string& data) {
    std::size_t i = 0;
    for (const std::size_t most : {4, 4, 9}) {
        const std::size_t start = i;
        while (i < data.size() && is_digit(static_cast<unsigned char>(data[i]))) ++i;
        if (i == start || i - start > most) return -1;
        if (most == 4) {
            if (i == data.size() || data[i] != ' ') return -1;
            ++i;
        }
    }
    if (data.compare(i, 1, "\n") == 0) return static_cast<std::int64_t>(i + 1);
    if (data.compare(i, 2, "\r\n") == 0) return static_cast<std::int64_t>(i + 2);
    return -1;
}

// A step on DATA laid out as the scanner's buffer holds it: the sentinel
// 26, then slack full of digits and line ends, so that a step that looked
// past the sentinel would find more of a line there.
enum class Step { scalar, sse2 };

// The step's end, and with a bound on the end points (fast::PointBound)
// the same end and whether both lie in 1 .. MAX.
struct Stepped {
    std::int64_t end;
    std::int64_t end_with_bound;
    bool within;
};

std::int64_t offset(const unsigned char* end, const std::vector<unsigned char>& buffer) {
    return end == nullptr ? -1 : end - buffer.data();
}

Stepped step_on(const std::string& data, Step step, std::uint32_t max = 4096) {
    std::vector<unsigned char> buffer(data.begin(), data.end());
    buffer.push_back(26);
    for (int i = 0; i < 64; ++i) buffer.push_back(i % 3 == 2 ? '\n' : '7');
    fast::PointBound points{max};
    Stepped stepped{};
#if MSTCHECK_SSE2_LINES
    if (step == Step::sse2) {
        stepped.end = offset(fast::sse2::usual_line_end(buffer.data()), buffer);
        stepped.end_with_bound = offset(fast::sse2::usual_line_end(buffer.data(), points), buffer);
    }
#endif
    if (step == Step::scalar) {
        stepped.end = offset(fast::usual_line_end(buffer.data()), buffer);
        stepped.end_with_bound = offset(fast::usual_line_end(buffer.data(), points), buffer);
    }
    stepped.within = points.within;
    return stepped;
}

std::vector<Step> steps() {
#if MSTCHECK_SSE2_LINES
    return {Step::scalar, Step::sse2};
#else
    return {Step::scalar};
#endif
}

class UsualLine : public ScratchFiles {
protected:
    // Both steps against the form; where they take the line, the full read
    // by the general rules too. Returns whether the line was taken.
    // With a bound MAX on the end points, each step must say what the full
    // read finds: both end points in 1 .. MAX or not.
    bool check(const std::string& data, std::uint32_t max = 4096) {
        const std::int64_t want = usual_form(data);
        Stepped stepped[2] = {};
        for (const Step step : steps()) {
            const Stepped got = stepped[static_cast<int>(step)] = step_on(data, step, max);
            const char* const name = step == Step::scalar ? " scalar step" : " SSE2 step";
            EXPECT_EQ(got.end, want) << testing::PrintToString(data) << name;
            EXPECT_EQ(got.end_with_bound, want) << testing::PrintToString(data) << name << " with a bound";
            if (got.end != want || got.end_with_bound != want) return false;
        }
        if (want < 0) return false;
        open_data(data + "9");
        const textio::LineOfThree line = line_by_general_steps(file);
        const std::string shown = testing::PrintToString(data);
        const bool within = line.a >= 1 && line.a <= max && line.b >= 1 && line.b <= max;
        for (const Step step : steps())
            EXPECT_EQ(stepped[static_cast<int>(step)].within, within)
                << shown << (step == Step::scalar ? " scalar step" : " SSE2 step") << ", bound " << max;
        EXPECT_EQ(textio::io_error, 0) << shown;
        EXPECT_LE(line.a, 9999u) << shown;
        EXPECT_LE(line.b, 9999u) << shown;
        EXPECT_GE(line.c, 0) << shown;
        EXPECT_LE(line.c, 999999999) << shown;
        EXPECT_EQ(textio::next_byte_offset(file), want) << shown;
        reset_files();
        return true;
    }
};

// Each byte value in each place, and one byte more behind the line: a digit
// in a number, a space, a line end, anything else; the steps must take the
// line only where it keeps the form.
TEST_F(UsualLine, EveryByteInEveryPlace) {
    for (const std::string base : {"1234 5678 123456789\n", "1 2 3\r\n", "40 960 1000\n", "9999 9999 999999999\r\n"}) {
        std::size_t taken = 0;
        for (std::size_t place = 0; place <= base.size(); ++place) {
            for (int c = 0; c < 256; ++c) {
                std::string line = base;
                if (place == base.size())
                    line += static_cast<char>(c);
                else
                    line[place] = static_cast<char>(c);
                taken += check(line);
            }
        }
        // Each digit of a number, and the original bytes elsewhere.
        EXPECT_GE(taken, 10 * (base.size() - 3)) << base;
    }
}

// Every count of digits in each number, from none to one past the longest,
// each number the largest and the smallest of its count, with every line
// end and what may stand instead of the spaces.
TEST_F(UsualLine, EveryCountOfDigitsWithEveryEnd) {
    const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\r\r\n", " \n", "\t\n", "\x1a", "", "\n\r", "x\n"};
    const std::vector<std::string> between = {" ", "  ", "\t", "\x01"};
    std::size_t taken = 0;
    for (int a = 0; a <= 5; ++a)
        for (int b = 0; b <= 5; ++b)
            for (int w = 0; w <= 10; ++w)
                for (const char digit : {'9', '0'}) {
                    const std::string line = std::string(a, digit) + " " + std::string(b, '1') + " " +
                                             std::string(w, digit == '9' ? '9' : '1');
                    for (const std::string& end : ends) taken += check(line + end);
                    for (const std::string& space : between) {
                        check(std::string(a, digit) + space + std::string(b, '1') + " " + std::string(w, '1') + "\n");
                        check(std::string(a, digit) + " " + std::string(b, '1') + space + std::string(w, '1') + "\n");
                    }
                }
    // A and B of 1 to 4 digits, W of 1 to 9, each way written, with LF, CR LF
    // or a LF followed by a CR, which starts the next line.
    EXPECT_EQ(taken, 4u * 4 * 9 * 2 * 3);
}

// Where the end points lie against the bound: each end point on both sides
// of it and of 1, with and without leading zeros, in A and in B, for the
// checker's bound and the smallest and the largest that four digits allow.
TEST_F(UsualLine, EndPointsOnBothSidesOfTheBound) {
    struct Bound {
        std::uint32_t max;
        std::vector<std::string> points;
    };
    const std::vector<Bound> bounds = {
        {4096, {"0", "00", "0000", "1", "01", "0001", "4095", "4096", "4097", "999", "9999", "0409", "4100"}},
        {1, {"0", "1", "2", "0001", "0002"}},
        {9999, {"0", "1", "9998", "9999", "0000"}},
    };
    for (const Bound& bound : bounds) {
        for (const std::string& point : bound.points) {
            EXPECT_TRUE(check(point + " 7 5\n", bound.max));
            EXPECT_TRUE(check("7 " + point + " 5\r\n", bound.max));
            EXPECT_TRUE(check(point + " " + point + " 123456789\n", bound.max));
        }
    }
}

// Where the buffer ends inside the line, the sentinel stops it: no step may
// take a line that the data does not hold whole.
TEST_F(UsualLine, LineCutShortAtTheEndOfTheData) {
    for (const std::string line : {"1234 5678 123456789\r\n", "1 2 3\n", "4096 1 7\r\n"}) {
        for (std::size_t cut = 0; cut < line.size(); ++cut) EXPECT_FALSE(check(line.substr(0, cut))) << cut;
        EXPECT_TRUE(check(line));
    }
}

}  // namespace
}  // namespace unit
