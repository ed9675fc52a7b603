// What the checker's pass decided, as every judging system sees it: the
// outcome, and one line for the jury.
//
//   accepted            the verdict "POINTS - Все гаразд"
//   presentation_error  a token of the contestant output is not a 32-bit
//                       integer (testlib's "wrong output format"; rejected
//                       elsewhere)
//   wrong_answer        every other verdict on the contestant: an invalid
//                       edge number, the count, the cost, a point not
//                       reached, the contestant output missing or not
//                       openable
//   judge_failure       the task input or the reference answer missing or
//                       not openable, and every fatal stop (status 217)
//
// The line, UTF-8: the verdict's own text (its points dropped) and its
// meaning in English, "Сума витрат 12 відмінна від очікуваної 10 (the listed
// edges cost 12, the reference costs 10)"; for a fatal stop what it means
// and the whole diagnostic, its lines joined by " / ".
#pragma once

#include "adapters/text.h"
#include "platform/capture.h"

namespace adapters {

enum class Outcome { accepted, wrong_answer, presentation_error, judge_failure };

struct Judgement {
    Outcome outcome;
    Text message;
};

void judge(const platform::capture::PassEnd& end, Judgement& out);

}  // namespace adapters
