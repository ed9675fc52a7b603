// The checker's entry and its one way out for verdicts.
//
//   mstcheck POINTS INPUT OUTPUT ANSWER
//
// Writes one verdict line and CR LF to the file "report" in the working
// directory and exits 0; bad jury data, a bad POINTS or an unwritable report
// end in the fatal diagnostic on standard output and status 217 instead.
#pragma once

#include <cstdint>

#include "checker/verdicts.h"
#include "textio/textfile.h"

namespace checker {

extern std::int16_t PTS;
extern char INPUT[textio::NAME_MAX_BYTES + 1];
extern char OUTPUT[textio::NAME_MAX_BYTES + 1];
extern char ANSWER[textio::NAME_MAX_BYTES + 1];

extern textio::TextFile F0;  // task input
extern textio::TextFile F1;  // contestant output
extern textio::TextFile F2;  // reference answer
extern textio::TextFile F;   // the report, inside REP only

// Writes MSG and CR LF to "report", replacing any older report, and halts
// with status 0. A step that fails is a fatal stop instead.
[[noreturn]] void REP(const VerdictLine& MSG);

// From the arguments to the verdict.
[[noreturn]] void run();

}  // namespace checker
