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

// Entry K holds edge line K; entry 0 and every entry above NE stay all zero.
// Memory is taken for entries 0 .. E_LAST = min(NE, NE_MAX) once NE is
// known; edge() reads every entry up to NE_MAX.
extern EDGE* E;
extern std::int32_t E_LAST;
inline EDGE edge(std::int32_t k) { return k <= E_LAST ? E[k] : EDGE{}; }
extern std::int32_t NV;
extern std::int32_t NE;
extern std::uint64_t W0;  // reference cost
extern std::int32_t K;
extern std::int32_t NT;

// Reads F0 into E and adds the costs of the edges F2 names into W0; closes
// both. A malformed number stays pending as the sticky I/O error.
void read_task();

}  // namespace checker
