// The task graph: the edge lookup, the table pass and the reference cost.
#pragma once

#include <cstdint>

#include "checker/task.h"

namespace checker {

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
// streaming pass is taken whenever it can be exact (streaming.h), and both
// end in the same verdict or stop.
EDGE edge(std::int32_t k);

// The table pass: the edge lines of F0 into E, taken once NE is known.
void read_edge_table();

// Adds the costs of the edges F2 names into W0, the reference answer's calls
// handed back from the streaming pass's record where it made them ahead.
void add_reference_costs();

}  // namespace checker
