// The checker's entry.
//
//   mstcheck POINTS INPUT OUTPUT ANSWER
//
// Writes one verdict line and CR LF to the file "report" in the working
// directory and exits 0; bad jury data, a bad POINTS or an unwritable report
// end in the fatal diagnostic on standard output and status 217 instead.
#pragma once

#include "textio/textfile.h"

namespace checker {

extern char INPUT[textio::NAME_MAX_BYTES + 1];
extern char OUTPUT[textio::NAME_MAX_BYTES + 1];
extern char ANSWER[textio::NAME_MAX_BYTES + 1];

// From the arguments to the verdict.
[[noreturn]] void run();

}  // namespace checker
