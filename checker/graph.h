// The task graph and the reference cost.
//
// Task input: "NV NE", then NE lines "A B W" (end points unsigned, at most
// 65535; cost signed). Anything after the numbers of a line is ignored.
// Reference answer: NV - 1 edge numbers, blanks of any kind between them.
#pragma once

#include <cstdint>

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
