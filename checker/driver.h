// The checker's entry.
//
//   mstcheck POINTS INPUT OUTPUT ANSWER
//
// Writes one verdict line and CR LF to the file "report" in the working
// directory and exits 0; bad jury data, a bad POINTS or an unwritable report
// end in the fatal diagnostic on standard output and status 217 instead.
#pragma once

#include <cstdint>

#include "checker/verdicts.h"

namespace checker {

// From the arguments to the verdict.
[[noreturn]] void run();

// What the pass tells an adapter once it has ended. The verdict that REP
// wrote, null when none was (the pass stopped); and the number of edges the
// task gave (NE), which names the valid edge numbers.
const Verdict* given_verdict();
std::int32_t task_edge_count();

}  // namespace checker
