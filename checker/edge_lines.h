// The rules for an edge line that both passes read by: its checks, its
// entry, and which steps read it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "checker/task.h"
#include "textio/runtime.h"
#include "textio/textfile.h"

namespace checker {

// Each rule is inlined into the loops: a call per edge line would cost the
// line its numbers, passed through memory.

// Edge line K, read or passed over, or NE as the last of them: none above
// NE_MAX can be stored.
[[gnu::always_inline]] inline void check_index(std::int32_t k) {
    if (k > NE_MAX) textio::stop_range();
}

// The checks of a line that has been read, in their order: its index, then
// its end points. A line passed over for its usual form needs only the
// first, since its form says that its end points fit.
[[gnu::always_inline]] inline void check_line(std::int32_t k, const textio::LineOfThree& line) {
    check_index(k);
    if (!end_point_fits(line.a) || !end_point_fits(line.b)) textio::stop_range();
}

[[gnu::always_inline]] inline void keep_edge(EDGE*& entry, const textio::LineOfThree& line) {
    *entry++ = {line.c, static_cast<std::uint16_t>(line.a), static_cast<std::uint16_t>(line.b)};
}

// Edge line K, checked, into entry K of TABLE.
[[gnu::always_inline]] inline void store_edge(EDGE* table, std::int32_t k, const textio::LineOfThree& line) {
    check_line(k, line);
    EDGE* entry = table + k;
    keep_edge(entry, line);
}

// Whether the lines are read by the SSE2 steps: one test a run, CPUID on the
// 32-bit build, none on x86-64, where SSE2 is always there (and the SSE2
// steps the faster ones too).
bool sse2_lines();

#if MSTCHECK_SSE2_LINES
// The 32-bit build passes over the usual lines one at a time: with half the
// registers, and each word of a block's bits in two of them, the SSE2 block
// step is slower there than the per-line step (bench/run, under wine).
#if defined(__x86_64__)
using SSE2_BLOCKS = textio::fast::sse2::Blocks;
#else
using SSE2_BLOCKS = void;
#endif

// The most lines from K on that a run of blocks may pass over: those before
// the next kept one, up to the last, and none above NE_MAX, where the
// per-line step meets the stop.
[[gnu::always_inline]] inline std::int32_t block_room(std::int32_t k, std::int32_t next_kept, std::int32_t last) {
    return std::min(next_kept, std::min(last, NE_MAX) + 1) - k;
}

// When the next run of blocks is tried. One that passes over nothing (the
// line at hand is of no usual form that ends in a LF) costs a block's
// check; so each one in a row waits twice as many lines for the next, up
// to MOST, and a task of CR LF lines pays for a block only every MOST
// lines. A run that passed over lines tries again at once.
class BlockPause {
public:
    [[gnu::always_inline]] bool over() {
        if (wait_ == 0) return true;
        --wait_;
        return false;
    }
    [[gnu::always_inline]] void after(std::int32_t passed) {
        length_ = passed != 0 ? 0 : length_ == 0 ? 1 : std::min(2 * length_, MOST);
        wait_ = length_;
    }

private:
    static constexpr std::int32_t MOST = 64;
    std::int32_t wait_ = 0;
    std::int32_t length_ = 0;
};
#endif

}  // namespace checker
