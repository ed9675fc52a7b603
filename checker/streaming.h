// The streaming pass, and the choice between it and the table pass.
#pragma once

#include <cstdint>

namespace checker {

// Reads the task from F0 and adds the costs of the edges F2 names into W0;
// closes both, and leaves F1 as the verifier gets it. A malformed number
// stays pending as the sticky I/O error.
void read_task();

// For a listing past the contestant output's record on the streaming pass:
// whether a listing of edge K, 1 <= K <= NE, stops the run by the checks of
// its own cost and end points, from the bits STOPS that the pass marked.
inline bool listing_stops(const std::uint8_t* stops, std::int32_t k) { return ((stops[k >> 3] >> (k & 7)) & 1) != 0; }

}  // namespace checker
