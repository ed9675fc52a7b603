// The block steps (fast::sse2::Blocks, fast::avx2::Blocks) held to the
// per-line step (fast::usual_line_end) on the same bytes: from a line start,
// a run of blocks must pass over exactly the lines that the per-line step
// passes over one after another, as long as each ends in a LF (a CR LF line
// is the per-line step's alone), ends inside the whole blocks before the
// last byte of the data, and with a bound shows its end points in range by
// their digits; then it stops, before the first line that is not so. Every
// byte value in every place of three blocks, every end of the data, every
// room, the end points on both sides of each bound, and the reader across
// the buffer's end, driven as the streaming pass drives it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "textio/textfile.h"

namespace unit {
namespace {

#if MSTCHECK_SSE2_LINES
namespace fast = textio::fast;

constexpr std::int32_t BLOCK = fast::BLOCK_BYTES;
constexpr std::uint32_t NO_BOUND = 0;

using Lines = fast::UsualLines (*)(const unsigned char*, const unsigned char*, std::int32_t);
using LinesWithin = fast::UsualLines (*)(const unsigned char*, const unsigned char*, std::int32_t, std::uint32_t);

struct Implementation {
    const char* name;
    Lines lines;
    LinesWithin lines_within;
};

// Every block step that this processor runs.
std::vector<Implementation> implementations() {
    std::vector<Implementation> all = {{"SSE2", fast::sse2::Blocks::lines, fast::sse2::Blocks::lines_within}};
#if MSTCHECK_AVX2_BLOCKS
    if (fast::avx2::processor_has())
        all.push_back({"AVX2", fast::avx2::Blocks::lines, fast::avx2::Blocks::lines_within});
#endif
    return all;
}

struct Passed {
    std::int64_t end;
    std::int32_t count;
    bool operator==(const Passed& other) const { return end == other.end && count == other.count; }
};

std::ostream& operator<<(std::ostream& os, const Passed& p) { return os << p.count << " lines to byte " << p.end; }

// DATA as the scanner's buffer holds it: the sentinel, then slack of digits
// and line ends, which a step that read past the data would take for more
// lines.
std::vector<unsigned char> buffer_of(const std::string& data) {
    std::vector<unsigned char> buffer(data.begin(), data.end());
    buffer.push_back(26);
    for (int i = 0; i < textio::BUFFER_SLACK; ++i) buffer.push_back(i % 3 == 2 ? '\n' : '7');
    return buffer;
}

Passed by(Lines lines, LinesWithin lines_within, const std::vector<unsigned char>& buffer, std::size_t size,
          std::int32_t room, std::uint32_t max) {
    const unsigned char* const start = buffer.data();
    const fast::UsualLines run =
        max == NO_BOUND ? lines(start, start + size, room) : lines_within(start, start + size, room, max);
    if (run.count == 0) return {0, 0};
    return {run.end - start, run.count};
}

// What a run of blocks must pass over: the plain twin's run, by the
// per-line step.
Passed by_the_per_line_step(const std::vector<unsigned char>& buffer, std::size_t size, std::int32_t room,
                            std::uint32_t max) {
    return by(fast::LineByLine::lines, fast::LineByLine::lines_within, buffer, size, room, max);
}

Passed by_blocks(const Implementation& step, const std::vector<unsigned char>& buffer, std::size_t size,
                 std::int32_t room, std::uint32_t max) {
    return by(step.lines, step.lines_within, buffer, size, room, max);
}

// Every step against the per-line step on DATA cut to SIZE bytes; returns
// how many lines they passed over without a bound.
std::int32_t expect_agreement(const std::string& data, std::int32_t room = 1 << 30, std::uint32_t max = 4096) {
    const std::vector<unsigned char> buffer = buffer_of(data);
    const Passed plain = by_the_per_line_step(buffer, data.size(), room, NO_BOUND);
    const Passed bounded = by_the_per_line_step(buffer, data.size(), room, max);
    for (const Implementation& step : implementations()) {
        EXPECT_EQ(by_blocks(step, buffer, data.size(), room, NO_BOUND), plain)
            << step.name << " on " << testing::PrintToString(data) << ", room " << room;
        EXPECT_EQ(by_blocks(step, buffer, data.size(), room, max), bounded)
            << step.name << " with the bound " << max << " on " << testing::PrintToString(data) << ", room " << room;
    }
    return plain.count;
}

// Usual lines of every length from the shortest to the longest, more than
// three blocks of them, so that lines straddle each block border.
std::string usual_lines() {
    return "1 2 3\n1234 5678 123456789\n40 960 1000\n7 3999 0\n0001 12 99\n3 4 55555\n2 1 7\n"
           "4095 4096 999999999\n11 22 33\n9 8 7654321\n100 200 300\n1 1 1\n3333 1 22\n5 5 5\n";
}

class UsualBlocks : public ScratchFiles {};

// Each byte value in each place of the first three blocks, the data cut
// two blocks and one byte on: where the byte keeps a usual line, the blocks
// go on; anywhere else they stop before the line it breaks, or, with a
// bound, before a line whose end points it moves out of range.
TEST_F(UsualBlocks, EveryByteInEveryPlace) {
    const std::string base = usual_lines() + usual_lines();
    ASSERT_GT(base.size(), 3u * BLOCK);
    std::int64_t passed = 0;
    for (std::size_t place = 0; place < 3 * BLOCK; ++place) {
        for (int c = 0; c < 256; ++c) {
            std::string data = base;
            data[place] = static_cast<char>(c);
            passed += expect_agreement(data);
            passed += expect_agreement(data.substr(0, 2 * BLOCK + 1));
        }
    }
    // Each digit in each place keeps most lines usual.
    EXPECT_GT(passed, 3 * BLOCK * 10 * 4);
}

// Every end of the data, inside a line and right behind one, at each block
// border and beside it: no line that ends in the last block, or at the end
// of the data, is passed over.
TEST_F(UsualBlocks, EveryEndOfTheData) {
    const std::string base = usual_lines() + usual_lines();
    for (std::size_t size = 0; size <= base.size(); ++size) expect_agreement(base.substr(0, size));
    // The whole of the lines but the last block is passed over.
    const std::vector<unsigned char> buffer = buffer_of(base);
    EXPECT_GT(by_the_per_line_step(buffer, base.size(), 1 << 30, NO_BOUND).end,
              static_cast<std::int64_t>(base.size()) - 2 * BLOCK);
}

// Every room from one line to more than there are: the blocks stop at the
// line before the next kept one, wherever that falls in a block.
TEST_F(UsualBlocks, EveryRoom) {
    const std::string base = usual_lines();
    const std::int32_t all = expect_agreement(base);
    ASSERT_GT(all, 8);
    for (std::int32_t room = 1; room <= all + 2; ++room) EXPECT_EQ(expect_agreement(base, room), std::min(room, all));
}

// End points on both sides of each bound of four digits and of 1, with and
// without leading zeros, in A and in B; a bound of fewer or more digits lets
// no line pass. Lines of every count of digits in each number, one past the
// longest, and CR LF.
TEST_F(UsualBlocks, EndPointsAndNumberLengths) {
    const std::string before = "1 2 3\n1 2 3\n";
    const std::string after = "\n5 6 7\n" + usual_lines();
    struct Bound {
        std::uint32_t max;
        std::vector<std::string> points;
    };
    const std::vector<Bound> bounds = {
        {4096, {"0",    "00",   "000",  "0000", "1",    "01",   "0001", "999",  "0999", "3999",
                "4000", "4089", "4090", "4095", "4096", "4097", "4100", "4196", "5000", "9999"}},
        {1000, {"0", "1", "999", "0999", "1000", "1001"}},
        {1999, {"1", "1989", "1998", "1999", "2000", "2999"}},
        {9999, {"0", "1", "8999", "9000", "9998", "9999"}},
        {999, {"1", "999"}},
        {10000, {"1", "9999"}},
    };
    for (const Bound& bound : bounds)
        for (const std::string& point : bound.points) {
            expect_agreement(before + point + " 7 5" + after, 1 << 30, bound.max);
            expect_agreement(before + "7 " + point + " 5" + after, 1 << 30, bound.max);
        }
    std::int32_t passed = 0;
    for (int a = 0; a <= 5; ++a)
        for (int b = 0; b <= 5; ++b)
            for (int w = 0; w <= 10; ++w)
                for (const char* end : {"\n", "\r\n"}) {
                    const std::string line =
                        std::string(a, '9') + " " + std::string(b, '1') + " " + std::string(w, '8') + end;
                    passed += expect_agreement(before + line + usual_lines()) > 2;
                }
    // A and B of 1 to 4 digits, W of 1 to 9, ended by a LF.
    EXPECT_EQ(passed, 4 * 4 * 9);
}

// Runs of blocks between the per-line steps over several buffers, as the
// streaming pass drives the reader: usual lines, CR LF lines, lines of other
// forms, and kept lines (a room) at random. Each line that the blocks pass
// over, the per-line step must pass over on a copy of the file, and each
// line they leave, the reader reads as the scanner's steps do; both files
// stand at the same place whenever the reader is given up.
TEST_F(UsualBlocks, ReaderOverBuffers) {
    std::string bytes;
    char text[64];
    std::uint32_t state = 33;
    while (static_cast<std::int64_t>(bytes.size()) < 2 * textio::BUFFER_BYTES + 5000) {
        state = state * 1664525u + 1013904223u;
        const char* const form = state % 97 == 0 ? "%u %u %u\r\n" : state % 89 == 0 ? "%u  %u %u\n" : "%u %u %u\n";
        std::snprintf(text, sizeof text, form, (state >> 20) % 10000, (state >> 8) % 4097, state % 1000000000u);
        bytes += text;
    }
    const std::string copy = write("copy", bytes);
    for (const Implementation& step : implementations()) {
        SCOPED_TRACE(step.name);
        open_data(bytes);
        textio::open_for_reading(second, copy.c_str());
        std::int64_t by_blocks = 0, lines = 0;
        bool only_zeros = false;
        while (!only_zeros) {
            {
                textio::LineOfThreeReader reader(file);
                for (int i = 0; i < 5 && !only_zeros; ++i) {
                    state = state * 1664525u + 1013904223u;
                    const std::int32_t room = 1 + static_cast<std::int32_t>((state >> 8) % 3000);
                    const std::int32_t passed = step.lines == fast::sse2::Blocks::lines
                                                    ? reader.pass_usual_blocks<fast::sse2::Blocks>(room)
#if MSTCHECK_AVX2_BLOCKS
                                                    : reader.pass_usual_blocks<fast::avx2::Blocks>(room);
#else
                                                    : 0;
#endif
                    ASSERT_LE(passed, room);
                    by_blocks += passed;
                    lines += passed;
                    for (std::int32_t k = 0; k < passed; ++k) {
                        textio::LineOfThreeReader one(second);
                        ASSERT_TRUE(one.pass_usual()) << "line " << lines - passed + k;
                    }
                    const textio::LineOfThree got = reader.next();
                    const textio::LineOfThree want = line_by_general_steps(second);
                    ++lines;
                    EXPECT_EQ(got.a, want.a) << "line " << lines;
                    EXPECT_EQ(got.b, want.b) << "line " << lines;
                    EXPECT_EQ(got.c, want.c) << "line " << lines;
                    only_zeros = reader.only_zeros_left();
                }
            }
            ASSERT_EQ(file.position, second.position) << "after line " << lines;
            ASSERT_EQ(file.buffer_offset, second.buffer_offset) << "after line " << lines;
        }
        // Built without the in-place reads, the reader passes over nothing.
        if (textio::fast::ENABLED)
            EXPECT_GT(by_blocks, lines * 9 / 10);
        else
            EXPECT_EQ(by_blocks, 0);
        reset_files();
    }
}
#endif

}  // namespace
}  // namespace unit
