// The task's limits, an edge as the checker holds it, and the first line of
// a task input.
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

}  // namespace checker
