// An edge line read in one step must leave the file as the two unsigned
// reads, the signed read and the line skip one by one would, by the general
// rules alone: the same numbers, the same sticky error and the same place to
// go on from, however the line is written and wherever the buffer boundary
// falls in it. The line reader is held to them with each of its steps, the
// scalar one and the SSE2 one.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "textio/textfile.h"

namespace unit {
namespace {

using namespace std::string_literals;
using textio::IO_INVALID_INPUT;

constexpr std::int64_t B = textio::BUFFER_BYTES;

struct Line {
    std::uint32_t a;
    std::uint32_t b;
    std::int32_t c;
    std::uint16_t sticky;
};

Line read_line(textio::TextFile& f) {
    const textio::LineOfThree l = textio::read_line_of_three(f);
    return {l.a, l.b, l.c, textio::io_error};
}

Line read_steps(textio::TextFile& f) {
    const textio::LineOfThree l = line_by_general_steps(f);
    return {l.a, l.b, l.c, textio::io_error};
}

// The reader's steps: the scalar one, and the SSE2 one where there is one.
enum class ReaderStep { scalar, sse2 };

textio::LineOfThree next_line(textio::LineOfThreeReader& reader, ReaderStep step) {
#if MSTCHECK_SSE2_LINES
    if (step == ReaderStep::sse2) return reader.next_sse2();
#endif
    (void)step;
    return reader.next();
}

std::vector<ReaderStep> reader_steps() {
#if MSTCHECK_SSE2_LINES
    return {ReaderStep::scalar, ReaderStep::sse2};
#else
    return {ReaderStep::scalar};
#endif
}

const char* step_name(ReaderStep step) { return step == ReaderStep::scalar ? "scalar step" : "SSE2 step"; }

void expect_line(const Line& got, const Line& want) {
    EXPECT_EQ(got.a, want.a);
    EXPECT_EQ(got.b, want.b);
    EXPECT_EQ(got.c, want.c);
    EXPECT_EQ(got.sticky, want.sticky);
}

// One line by READER's STEP against the general steps on COPY, each with
// its own pending error; returns whether the reader says that only zeros
// are left, which the copy must then read.
bool line_agrees_with_the_steps(textio::LineOfThreeReader& reader, ReaderStep step, textio::TextFile& copy) {
    const textio::LineOfThree got = next_line(reader, step);
    const std::uint16_t pending = textio::take_io_error();
    const Line steps = read_steps(copy);
    textio::take_io_error();
    expect_line({got.a, got.b, got.c, pending}, steps);
    const bool only_zeros = reader.only_zeros_left();
    if (only_zeros) {
        EXPECT_TRUE(textio::reads_only_zeros_general(copy));
    }
    return only_zeros;
}

struct LineCase {
    std::string bytes;
    Line line;
    std::int32_t next;  // the signed read after the line, its error taken
};

const std::vector<LineCase> LINE_CASES = {
    {"1 2 3\n9", {1, 2, 3, 0}, 9},
    {"1 2 3\r\n9", {1, 2, 3, 0}, 9},
    {"1 2 3\r9", {1, 2, 3, 0}, 9},
    {"1 2 3\n\r9", {1, 2, 3, 0}, 9},
    {"1 2 3 4 junk\n9", {1, 2, 3, 0}, 9},
    {"1 2 3\t \n9", {1, 2, 3, 0}, 9},
    {"1 2 -3\n9", {1, 2, -3, 0}, 9},
    {"1 2 +3\n9", {1, 2, 3, 0}, 9},
    {"+1 +2 3\n9", {1, 2, 3, 0}, 9},
    {"  1\t2\x0c\x01"
     "3\n9",
     {1, 2, 3, 0},
     9},
    {"\n\r\n1 2 3\n9", {1, 2, 3, 0}, 9},
    {"1 2\n3 4\n9", {1, 2, 3, 0}, 9},
    {"12345678 123456789 1234567890\n9", {12345678, 123456789, 1234567890, 0}, 9},
    {"4294967295 0 2147483647\n9", {4294967295u, 0, 2147483647, 0}, 9},
    {"0 00000000001 -2147483648\n9", {0, 1, -2147483647 - 1, 0}, 9},
    {"$1F 0x10 -$A\n9", {31, 16, -10, 0}, 9},
    {"4294967296 1 2\n9", {0, 0, 0, IO_INVALID_INPUT}, 1},
    {"1 2 2147483648\n9", {1, 2, 0, IO_INVALID_INPUT}, 9},
    {"1 -2 3\n9", {1, 0, 0, IO_INVALID_INPUT}, 3},
    {"1 2 3x\n9", {1, 2, 0, IO_INVALID_INPUT}, 9},
    {"1 2 1.5 7\n9", {1, 2, 0, IO_INVALID_INPUT}, 7},
    {"1 2 +\n9", {1, 2, 0, IO_INVALID_INPUT}, 9},
    {"1 2 3\x1a\n9", {1, 2, 3, 0}, 0},
    {"1 2\x1a 3\n9", {1, 2, 0, 0}, 0},
    {"1\x1a", {1, 0, 0, 0}, 0},
    {"1 2 3", {1, 2, 3, 0}, 0},
    {"", {0, 0, 0, 0}, 0},
    // A token of more than 255 bytes is cut; its rest is the next number.
    {std::string(254, '0') + "12 3 4\n9", {1, 2, 3, 0}, 9},
};

using LineOfThree = ScratchFiles;

// Each way of reading a line: the single line read, the reader with each of
// its steps, and the general rules' steps.
enum class Way { line_read, reader_scalar, reader_sse2, general_steps };

std::vector<Way> ways() {
    std::vector<Way> all = {Way::line_read, Way::reader_scalar, Way::general_steps};
#if MSTCHECK_SSE2_LINES
    all.push_back(Way::reader_sse2);
#endif
    return all;
}

const char* way_name(Way way) {
    switch (way) {
        case Way::line_read: return "line read";
        case Way::reader_scalar: return "reader, scalar step";
        case Way::reader_sse2: return "reader, SSE2 step";
        case Way::general_steps: return "general steps";
    }
    return "?";
}

// One line by WAY; a reader is made for the line and given up behind it.
Line read_line_by(Way way, textio::TextFile& f) {
    if (way == Way::line_read) return read_line(f);
    if (way == Way::general_steps) return read_steps(f);
    textio::LineOfThreeReader reader(f);
    const textio::LineOfThree l = next_line(reader, way == Way::reader_sse2 ? ReaderStep::sse2 : ReaderStep::scalar);
    return {l.a, l.b, l.c, textio::io_error};
}

TEST_F(LineOfThree, ReadsLikeTheStepsOneByOne) {
    for (const Way way : ways()) {
        SCOPED_TRACE(way_name(way));
        for (const LineCase& c : LINE_CASES) {
            SCOPED_TRACE(testing::Message() << "bytes \"" << c.bytes << "\"");
            // The buffer is filled by a first read, as it is for every edge line.
            open_data("0\n" + c.bytes);
            EXPECT_EQ(textio::read_signed(file), 0);
            expect_line(read_line_by(way, file), c.line);
            textio::take_io_error();
            EXPECT_EQ(textio::read_signed(file), c.next);
            textio::take_io_error();
            textio::close(file);
        }
    }
}

// Every offset of the boundary within the line and its CR LF, met by a
// buffer that the reads before have filled.
TEST_F(LineOfThree, LineAcrossTheBufferBoundary) {
    const std::string line = "1234 65535 -123456789\r\n";
    for (const Way way : ways()) {
        SCOPED_TRACE(way_name(way));
        for (std::int64_t k = 0; k <= static_cast<std::int64_t>(line.size()); ++k) {
            SCOPED_TRACE(testing::Message() << k << " bytes of the line in the first buffer");
            std::string bytes(B - k, ' ');
            bytes[0] = '7';
            bytes.append(line).append("5 6 7\n8");
            open_data(bytes);
            EXPECT_EQ(textio::read_signed(file), 7);
            expect_line(read_line_by(way, file), {1234, 65535, -123456789, 0});
            expect_line(read_line_by(way, file), {5, 6, 7, 0});
            EXPECT_EQ(textio::read_signed(file), 8);
            textio::close(file);
        }
    }
}

// Lines of every kind over several buffers, read in one step from one file
// and step by step from a copy: the two must agree line by line, and so must
// the place each file goes on from.
std::string mixed_lines(std::int64_t at_least) {
    static const char* const SHAPES[] = {
        "%u %u %d\n", "%u %u %d\r\n", "%u\t%u  %d \n", "%u %u %d 17\n", "%u %u\n%d\n",       "+%u %u %d\n",
        "%u %u %d\r", "\n%u %u %d\n", "%u %u %dx\n",   "%u %u 0x%X\n",  "%u0000000 %u %d\n",
    };
    std::uint32_t state = 2024;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    std::string bytes;
    char text[96];
    while (static_cast<std::int64_t>(bytes.size()) < at_least) {
        // Choices come from the high bits: the low bits of this generator
        // repeat with a short period.
        const std::uint32_t r = next();
        const unsigned a = next() >> ((r >> 13) & 31);
        const unsigned b = next() % 4097;
        // Costs are mostly not negative, as in a task; a sign leaves the
        // in-place path.
        const int magnitude = static_cast<int>(next() >> 1) >> (r >> 27);
        const int c = ((r >> 18) & 7) == 0 ? -magnitude : magnitude;
        std::snprintf(text, sizeof text, SHAPES[(r >> 8) % std::size(SHAPES)], a, b, c);
        bytes += text;
    }
    return bytes;
}

TEST_F(LineOfThree, AgreesWithTheStepsOverBuffers) {
    const std::string bytes = mixed_lines(3 * B + 5000);
    open_data(bytes);
    textio::open_for_reading(second, write("copy", bytes).c_str());
    ASSERT_EQ(textio::io_error, 0);
    for (int line = 0; !textio::reads_only_zeros(file); ++line) {
        SCOPED_TRACE(testing::Message() << "line " << line);
        const Line one_step = read_line(file);
        textio::take_io_error();
        const Line steps = read_steps(second);
        textio::take_io_error();
        expect_line(one_step, steps);
        ASSERT_EQ(file.position, second.position);
        ASSERT_EQ(file.end, second.end);
    }
    EXPECT_TRUE(textio::reads_only_zeros_general(second));
    textio::close(second);
}

// The reader as the edge reader drives it, given up and taken again every
// seventh line, with each of its steps: every line must be the steps' line,
// the file must stand where the steps leave the copy once the reader is
// gone, and "only zeros left" may only be said where the copy reads only
// zeros.
TEST_F(LineOfThree, ReaderAgreesWithTheSteps) {
    const std::string bytes = mixed_lines(3 * B + 5000);
    const std::string copy = write("copy", bytes);
    for (const ReaderStep step : reader_steps()) {
        SCOPED_TRACE(step_name(step));
        open_data(bytes);
        textio::open_for_reading(second, copy.c_str());
        ASSERT_EQ(textio::io_error, 0);
        int lines = 0;
        bool only_zeros = false;
        while (!only_zeros) {
            {
                textio::LineOfThreeReader reader(file);
                for (int i = 0; i < 7 && !only_zeros; ++i) {
                    SCOPED_TRACE(testing::Message() << "line " << lines);
                    only_zeros = line_agrees_with_the_steps(reader, step, second);
                    ++lines;
                }
            }
            ASSERT_EQ(file.position, second.position) << "after line " << lines;
            ASSERT_EQ(file.end, second.end) << "after line " << lines;
            ASSERT_LT(lines, 10000000) << "only zeros left is never said";
        }
        EXPECT_GT(lines, 100000);
        reset_files();
    }
}

// The reader as the streaming pass drives it: each line is passed over when
// it is of the usual form, else read. A line passed over must be one that
// the steps read without an error to end points below 10000 and a cost of
// at most 999999999, and the file must stand where the steps leave the copy
// each time the reader is given up; the usual lines of the file are passed
// over, not read.
TEST_F(LineOfThree, ReaderPassingOverUsualLinesAgreesWithTheSteps) {
    std::string bytes;
    const std::string others = mixed_lines(B + 7000);
    char text[64];
    std::uint32_t state = 77;
    std::size_t usual = 0;
    // Runs of usual lines between runs of others, across several buffers.
    for (std::size_t at = 0; at < others.size();) {
        state = state * 1664525u + 1013904223u;
        for (std::uint32_t n = (state >> 24) % 9; n > 0; --n, ++usual) {
            state = state * 1664525u + 1013904223u;
            std::snprintf(text, sizeof text, (state & 1) != 0 ? "%u %u %u\n" : "%u %u %u\r\n", (state >> 20) % 10000,
                          (state >> 8) % 4097, state % 1000000000u);
            bytes += text;
        }
        const std::size_t end = std::min(others.size(), others.find('\n', at + (state >> 16) % 200) + 1);
        bytes.append(others, at, end - at);
        at = end;
    }
    const std::string copy = write("copy", bytes);
    for (const ReaderStep step : reader_steps()) {
        SCOPED_TRACE(step_name(step));
        open_data(bytes);
        textio::open_for_reading(second, copy.c_str());
        std::size_t passed = 0;
        int lines = 0;
        bool only_zeros = false;
        while (!only_zeros) {
            {
                textio::LineOfThreeReader reader(file);
                for (int i = 0; i < 7 && !only_zeros; ++i, ++lines) {
                    SCOPED_TRACE(testing::Message() << "line " << lines);
#if MSTCHECK_SSE2_LINES
                    const bool over = step == ReaderStep::sse2 ? reader.pass_usual_sse2() : reader.pass_usual();
#else
                    const bool over = reader.pass_usual();
#endif
                    if (over) {
                        ++passed;
                        const Line steps = read_steps(second);
                        EXPECT_EQ(steps.sticky, 0);
                        EXPECT_LE(steps.a, 9999u);
                        EXPECT_LE(steps.b, 9999u);
                        EXPECT_GE(steps.c, 0);
                        EXPECT_LE(steps.c, 999999999);
                        continue;
                    }
                    only_zeros = line_agrees_with_the_steps(reader, step, second);
                }
            }
            ASSERT_EQ(file.position, second.position) << "after line " << lines;
            ASSERT_EQ(file.end, second.end) << "after line " << lines;
        }
        // The usual lines written, some of the others too; a few that end at
        // the end of a buffer are read instead. With the in-place reads built
        // out, every line goes to the general rules.
        if (textio::fast::ENABLED) {
            EXPECT_GE(passed, usual - 4);
        } else {
            EXPECT_EQ(passed, 0u);
        }
        reset_files();
    }
}

// The usual edge lines over several buffers, as the largest task writes
// them: every line must come out of each reader step as the steps give it.
TEST_F(LineOfThree, ReaderTakesUsualLinesOverBuffers) {
    std::string bytes;
    char text[64];
    std::uint32_t state = 4096;
    while (static_cast<std::int64_t>(bytes.size()) < 2 * B + 3000) {
        state = state * 1664525u + 1013904223u;
        std::snprintf(text, sizeof text, "%u %u %u\n", state >> 20, (state >> 8) % 4097, state % 1000000001u);
        bytes += text;
    }
    const std::string copy = write("copy", bytes);
    for (const ReaderStep step : reader_steps()) {
        SCOPED_TRACE(step_name(step));
        open_data(bytes);
        textio::open_for_reading(second, copy.c_str());
        int lines = 0;
        {
            textio::LineOfThreeReader reader(file);
            while (!textio::reads_only_zeros_general(second)) {
                SCOPED_TRACE(testing::Message() << "line " << ++lines);
                const textio::LineOfThree got = next_line(reader, step);
                expect_line({got.a, got.b, got.c, textio::io_error}, read_steps(second));
            }
            EXPECT_TRUE(reader.only_zeros_left());
        }
        EXPECT_EQ(file.position, second.position);
        reset_files();
    }
}

}  // namespace
}  // namespace unit
