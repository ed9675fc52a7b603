// REP: the one way out for a verdict, used by the driver and the verifier
// alike.
#pragma once

#include "checker/verdicts.h"

namespace checker {

// Writes MSG and CR LF to "report" through F, replacing any older report,
// and halts with status 0; the verdict it was written from stays in the
// state for an adapter. A step that fails is a fatal stop instead.
[[noreturn]] void REP(const VerdictLine& MSG);

}  // namespace checker
