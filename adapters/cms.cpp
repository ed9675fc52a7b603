// mstcheck-cms: the checker as a CMS comparator.
//
//   mstcheck-cms INPUT CORRECT_OUTPUT CONTESTANT_OUTPUT
//
// Standard output: one line, the score, 1.0 accepted or 0.0 rejected (a
// wrong answer or a malformed number); standard error: one line, the message
// shown to the contestant. A judge failure is status 1, the message on
// standard error and nothing on standard output, which CMS takes as an
// evaluation failure; so is a score line that standard output does not take
// whole, since it is the only verdict CMS reads.
#include "adapters/adapter.h"

namespace {

using adapters::Outcome;
using adapters::Text;

constexpr std::int32_t EVALUATION_FAILED = 1;

constexpr char USAGE[] = "usage: mstcheck-cms INPUT CORRECT_OUTPUT CONTESTANT_OUTPUT";

adapters::Argument input, correct_output, contestant_output;

void answer_with(const adapters::Judgement& judgement) {
    Text line;
    line.add(judgement.message).add("\n");
    adapters::to_standard_error(line);
    Text score;
    switch (judgement.outcome) {
        case Outcome::accepted: score.add("1.0\n"); break;
        case Outcome::wrong_answer:
        case Outcome::presentation_error: score.add("0.0\n"); break;
        case Outcome::judge_failure: adapters::end(EVALUATION_FAILED);
    }
    adapters::end(adapters::to_standard_output(score) ? 0 : EVALUATION_FAILED);
}

}  // namespace

int main(int argc, char** argv) {
    adapters::start(argc, argv, answer_with);
    Text why;
    if (!adapters::take_names({&input, &correct_output, &contestant_output}, USAGE, why))
        adapters::fail_before_pass(why, answer_with);
    adapters::run_pass(input, contestant_output, correct_output, answer_with);
}
