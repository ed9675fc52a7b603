// The task graph and the reference cost.
//
// Task input: "NV NE", then NE lines "A B W" (end points unsigned, at most
// 65535; cost signed). Anything after the numbers of a line is ignored.
// Reference answer: NV - 1 edge numbers, blanks of any kind between them.
//
// The reading rules below the stops (the first line, which end points an
// entry holds, how much of the table has memory) serve the jury's tools as
// well, which report what the checker would stop on.
#pragma once

#include <cstdint>

#include "textio/textfile.h"

namespace checker {

inline constexpr std::int32_t NV_MAX = 4096;
// Edges of the complete graph on NV_MAX points: 4096 * 4095 / 2.
inline constexpr std::int32_t NE_MAX = 8386560;
inline constexpr std::uint32_t END_POINT_MAX = 65535;

// An edge's number is its index in E.
struct EDGE {
    std::int32_t W;  // cost
    std::uint16_t A;
    std::uint16_t B;
};

// The first line of a task input: a line read of two signed numbers.
struct TaskSize {
    std::int32_t nv;
    std::int32_t ne;
};
inline TaskSize read_task_size(textio::TextFile& f) {
    TaskSize size;
    size.nv = textio::read_signed(f);
    size.ne = textio::read_signed(f);
    textio::skip_line(f);
    return size;
}

// An end point that an entry of E can hold; any other stops the checker.
constexpr bool end_point_fits(std::uint32_t p) { return p <= END_POINT_MAX; }

// The highest entry of E that memory is taken for when the task has NE
// edges: edge lines above NE_MAX stop the checker before they are stored.
constexpr std::int32_t table_last(std::int32_t ne) { return ne < 0 ? 0 : ne < NE_MAX ? ne : NE_MAX; }

// The task's edges as the checker sees them: entry K holds edge line K, for
// 1 <= K <= min(NE, NE_MAX) once the reading has reached that line; every
// other entry, 0 and those above NE among them, is all zero. edge() reads
// any entry from 0 to NE_MAX.
//
// Two passes read the task. The streaming pass reads the first line, then
// the reference answer's numbers and the contestant output's, then the edge
// lines once, keeping only the lines that those numbers name; every other
// line needs no more than what any reading of it would show, that it reads
// without an error to end points that fit. The table pass keeps every line,
// in memory taken for entries 0 .. E_LAST once NE is known (state.h). The
// streaming pass is taken whenever it can be exact (read_task), and both
// end in the same verdict or stop.
EDGE edge(std::int32_t k);

// For a listing past the contestant output's record on the streaming pass:
// whether a listing of edge K, 1 <= K <= NE, stops the run by the checks of
// its own cost and end points, from the bits STOPS that the pass marked.
inline bool listing_stops(const std::uint8_t* stops, std::int32_t k) { return ((stops[k >> 3] >> (k & 7)) & 1) != 0; }

// Reads the task from F0 and adds the costs of the edges F2 names into W0;
// closes both, and leaves F1 as the verifier gets it. A malformed number
// stays pending as the sticky I/O error.
void read_task();

// Keeps edge line K for the streaming pass: the contestant output's listings
// read ahead (verify.cpp) name the lines they need.
void keep_line(std::int32_t k);

}  // namespace checker
