// mstcheck-kattis: the checker as an output validator of the problem package
// format (Kattis, DOMjudge, the ICPC tools).
//
//   mstcheck-kattis INPUT ANSWER FEEDBACK_DIR [flags...] < contestant_output
//
// Exit status 42 accepted, 43 rejected (a wrong answer or a malformed
// number), 1 a judge failure; the message in FEEDBACK_DIR/judgemessage.txt,
// and on a judge failure on standard error too. Flags are ignored.
//
// The checker judges only regular files. A contestant output that comes on a
// pipe (or on Windows, where the judge's handle on the file stays open and
// the pass's open may not stand beside it, however it comes)
// is first copied into FEEDBACK_DIR/mstcheck-contestant-output, the
// validator's private directory, and that copy is removed before the
// answer. On Linux a regular file on standard input is judged in place,
// through /proc/self/fd/0.
#include "adapters/adapter.h"
#include "checker/report.h"

namespace {

using adapters::Outcome;
using adapters::Text;

constexpr std::int32_t ACCEPTED = 42;
constexpr std::int32_t REJECTED = 43;
constexpr std::int32_t JUDGE_ERROR = 1;
constexpr std::int32_t COPY_BUFFER_BYTES = 64 * 1024;

constexpr char USAGE[] = "usage: mstcheck-kattis INPUT ANSWER FEEDBACK_DIR [flags...] < contestant_output";

char input[256], answer[256], feedback_dir[256];
char contestant_output[256];
Text copy;  // the copy's name, empty when there is none
unsigned char copy_buffer[COPY_BUFFER_BYTES];

// NAME in FEEDBACK_DIR.
void in_feedback_dir(const char* name, Text& out) {
    out.clear();
    out.add(feedback_dir);
    if (!out.ends_with('/') && !out.ends_with('\\')) out.add("/");
    out.add(name);
}

[[noreturn]] void judge_error(const Text& message) {
    Text line;
    line.add(message).add("\n");
    adapters::to_standard_error(line);
    adapters::end(JUDGE_ERROR);
}

void answer_with(const adapters::Judgement& judgement) {
    // A verdict given inside the pass's reading loop leaves the contestant
    // output open, and Windows removes no file that is open.
    if (checker::F1.state == textio::FileState::reading) platform::close(checker::F1.handle);
    if (copy.size() > 0 && !platform::capture::remove_file(copy.c_str())) {
        Text why;
        why.add("the copy of the contestant output cannot be removed: ").add(copy).add("; the judgement was: ");
        judge_error(why.add(judgement.message));
    }
    Text message, name;
    message.add(judgement.message).add("\n");
    in_feedback_dir("judgemessage.txt", name);
    if (!adapters::write_file(name.c_str(), message)) {
        Text why;
        why.add("the feedback file ").add(name).add(" cannot be written; the judgement was: ");
        judge_error(why.add(judgement.message));
    }
    switch (judgement.outcome) {
        case Outcome::accepted: adapters::end(ACCEPTED);
        case Outcome::wrong_answer:
        case Outcome::presentation_error: adapters::end(REJECTED);
        case Outcome::judge_failure: break;
    }
    judge_error(judgement.message);
}

// Where the pass finds the contestant output: standard input's own name
// when the pass can open the file by it, else a copy in FEEDBACK_DIR.
void keep_contestant_output() {
    if (platform::capture::standard_input_name(contestant_output)) {
        std::uint16_t code = 0;
        const platform::Handle h = platform::open_for_reading(contestant_output, code);
        if (h != platform::NO_HANDLE) {
            platform::close(h);
            return;
        }
    }
    in_feedback_dir("mstcheck-contestant-output", copy);
    Text why;
    if (copy.size() > adapters::NAME_MAX_BYTES) {
        copy.clear();
        adapters::fail_before_pass(why.add("FEEDBACK_DIR is too long a name for the copy of the contestant output"),
                                   answer_with);
    }
    std::uint16_t code = 0;
    const platform::Handle to = platform::system_create_for_writing(copy.c_str(), code);
    if (to == platform::NO_HANDLE) {
        why.add("the copy of the contestant output cannot be created: ").add(copy);
        copy.clear();
        adapters::fail_before_pass(why, answer_with);
    }
    bool kept = true;
    for (;;) {
        const std::int32_t n =
            platform::read(platform::capture::standard_input(), copy_buffer, COPY_BUFFER_BYTES, code);
        if (code != 0) {
            why.add("standard input cannot be read (I/O code ").add(static_cast<std::int64_t>(code)).add(")");
            kept = false;
            break;
        }
        if (n == 0) break;
        if (!platform::system_write(to, copy_buffer, n)) {
            why.add("the copy of the contestant output cannot be written: ").add(copy);
            kept = false;
            break;
        }
    }
    platform::system_close(to);
    if (!kept) adapters::fail_before_pass(why, answer_with);
    const char* name = copy.c_str();
    std::int32_t i = 0;
    for (; name[i] != '\0'; ++i) contestant_output[i] = name[i];
    contestant_output[i] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    adapters::start(argc, argv);
    // No answer in FEEDBACK_DIR before it is known to be there.
    Text why;
    if (!adapters::take_names({&input, &answer, &feedback_dir}, USAGE, why)) judge_error(why);
    keep_contestant_output();
    adapters::run_pass(input, contestant_output, answer, answer_with);
}
