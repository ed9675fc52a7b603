// The four text files of a run, the points, and REP: the one way out for a
// verdict, used by the driver, the graph reader and the verifier alike.
#pragma once

#include <cstdint>

#include "checker/verdicts.h"
#include "textio/textfile.h"

namespace checker {

extern std::int16_t PTS;  // points awarded on success

extern textio::TextFile F0;  // task input
extern textio::TextFile F1;  // contestant output
extern textio::TextFile F2;  // reference answer
extern textio::TextFile F;   // the report, inside REP only

// Writes MSG and CR LF to "report", replacing any older report, and halts
// with status 0. A step that fails is a fatal stop instead.
[[noreturn]] void REP(const VerdictLine& MSG);

}  // namespace checker
