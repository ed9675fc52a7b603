// mstcheck-kattis: the checker as an output validator of the problem package
// format (Kattis, DOMjudge, the ICPC tools).
//
//   mstcheck-kattis INPUT ANSWER FEEDBACK_DIR [flags...] < contestant_output
//
// Exit status 42 accepted, 43 rejected (a wrong answer or a malformed
// number), 1 a judge failure; the message in FEEDBACK_DIR/judgemessage.txt,
// and on standard error only when that file cannot be written (a judge
// shows the jury both). Flags are ignored. Below the message, on a wrong
// answer, the facts behind it for the jury (adapters/facts.h): the team
// sees teammessage.txt, which the adapter never writes.
//
// The contestant output is read from standard input as it comes, a pipe or
// a file, through the judge's own handle: nothing is copied, and nothing
// but judgemessage.txt is written in FEEDBACK_DIR.
#include "adapters/adapter.h"
#include "adapters/facts.h"

namespace {

using adapters::Outcome;
using adapters::Text;

constexpr std::int32_t ACCEPTED = 42;
constexpr std::int32_t REJECTED = 43;
constexpr std::int32_t JUDGE_ERROR = 1;

constexpr char USAGE[] = "usage: mstcheck-kattis INPUT ANSWER FEEDBACK_DIR [flags...] < contestant_output";

adapters::Argument input, answer, feedback_dir;

// NAME in FEEDBACK_DIR.
void in_feedback_dir(const char* name, Text& out) {
    out.clear();
    out.add(feedback_dir);
    if (!out.ends_with('/') && !out.ends_with('\\')) out.add("/");
    out.add(name);
}

[[noreturn]] void judge_error_on_standard_error(const Text& message) {
    Text line;
    line.add(message).add("\n");
    adapters::to_standard_error(line);
    adapters::end(JUDGE_ERROR);
}

// Before the feedback folder is known.
void answer_on_standard_error(const adapters::Judgement& judgement) {
    judge_error_on_standard_error(judgement.message);
}

void answer_with(const adapters::Judgement& judgement) {
    Text message, name;
    message.add(judgement.message).add("\n");
    if (judgement.outcome == Outcome::wrong_answer) adapters::add_jury_facts(input, message);
    in_feedback_dir("judgemessage.txt", name);
    if (!adapters::write_file(name.c_str(), message)) {
        Text why;
        why.add("the feedback file ").add_escaped(name.c_str()).add(" cannot be written; the judgement was: ");
        judge_error_on_standard_error(why.add(judgement.message));
    }
    switch (judgement.outcome) {
        case Outcome::accepted: adapters::end(ACCEPTED);
        case Outcome::wrong_answer:
        case Outcome::presentation_error: adapters::end(REJECTED);
        case Outcome::judge_failure: break;
    }
    adapters::end(JUDGE_ERROR);
}

}  // namespace

int main(int argc, char** argv) {
    adapters::start(argc, argv, answer_on_standard_error);
    // No answer in FEEDBACK_DIR before it is known to be there.
    Text why;
    if (!adapters::take_names({&input, &answer, &feedback_dir}, USAGE, why)) judge_error_on_standard_error(why);
    adapters::run_pass_on_standard_input(input, answer, answer_with);
}
