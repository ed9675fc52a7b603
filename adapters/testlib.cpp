// mstcheck-testlib: the checker in the convention of testlib-style judges
// (Polygon, Codeforces, ejudge, DMOJ, Yandex.Contest).
//
//   mstcheck-testlib INPUT OUTPUT ANSWER [RESULT_FILE [-appes]]
//
// Exit status 0 accepted, 1 wrong answer, 2 presentation error ("wrong
// output format"), 3 judge failure; built with EJUDGE defined (as testlib
// has it; the program mstcheck-ejudge) ejudge's 0, 5, 4 and 6. Standard
// error: one line, "ok ", "wrong answer ", "wrong output format " or "FAIL "
// and the message. A RESULT_FILE gets the message, or with -appes the XML
// result, byte for byte as testlib writes it but for the encoding: <?xml
// version="1.0" encoding="utf-8"?><result outcome =
// "accepted|wrong-answer|presentation-error|fail">message</result>.
// The result file is opened as testlib opens it: created, or cut when it
// exists, and a device (/dev/null, NUL) is written as it is; one that names
// standard output (/dev/stdout, /dev/fd/1, /proc/self/fd/1) is written to
// the handle the adapter was given, as DMOJ's sandbox needs. A result file
// that cannot be written, or that is one of the judged files (left as it
// is), and a fifth argument other than -appes (or -APPES) are judge
// failures, as in testlib.
#include <initializer_list>

#include "adapters/adapter.h"

namespace {

using adapters::Outcome;
using adapters::same_text;
using adapters::Text;

struct Convention {
    Outcome outcome;
    std::int32_t status;
    const char* word;         // the start of the line on standard error
    const char* xml_outcome;  // the outcome of the XML result
};

#if defined(EJUDGE)
constexpr std::int32_t WRONG_ANSWER = 5, PRESENTATION_ERROR = 4, JUDGE_FAILURE = 6;
#else
constexpr std::int32_t WRONG_ANSWER = 1, PRESENTATION_ERROR = 2, JUDGE_FAILURE = 3;
#endif

constexpr Convention CONVENTIONS[] = {
    {Outcome::accepted, 0, "ok", "accepted"},
    {Outcome::wrong_answer, WRONG_ANSWER, "wrong answer", "wrong-answer"},
    {Outcome::presentation_error, PRESENTATION_ERROR, "wrong output format", "presentation-error"},
    {Outcome::judge_failure, JUDGE_FAILURE, "FAIL", "fail"},
};

const Convention& convention(Outcome outcome) {
    for (const Convention& c : CONVENTIONS) {
        if (c.outcome == outcome) return c;
    }
    return CONVENTIONS[3];  // the judge failure's: every outcome has a row
}

constexpr std::int32_t ARGUMENTS_MAX = 5;
constexpr std::int32_t NOT_GIVEN = 1 << 20;
constexpr char USAGE[] = "usage: mstcheck-testlib INPUT OUTPUT ANSWER [RESULT_FILE [-appes]]";

adapters::Argument input, output, answer, result_file;
bool appes = false;

void say(const Convention& c, const Text& message) {
    Text line;
    line.add(c.word).add(" ").add(message).add("\n");
    adapters::to_standard_error(line);
}

// DMOJ shows a checker's standard output as its feedback but lets it open no
// file to write but /dev/null, and refuses /dev/stdout by name: a result file
// that names standard output is written to the handle the process has.
bool names_standard_output(const char* name) {
    for (const char* own : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"})
        if (same_text(name, own)) return true;
    return false;
}

bool write_result(const Text& result) {
    return names_standard_output(result_file) ? adapters::to_standard_output(result)
                                              : adapters::write_file(result_file, result);
}

void answer_with(const adapters::Judgement& judgement) {
    const Convention& c = convention(judgement.outcome);
    if (result_file[0] != '\0') {
        Text result;
        if (appes) {
            result.add("<?xml version=\"1.0\" encoding=\"utf-8\"?><result outcome = \"").add(c.xml_outcome).add("\">");
            result.add_xml(judgement.message).add("</result>\n");
        } else {
            result.add(judgement.message);
        }
        if (!write_result(result)) {
            Text why;
            why.add("the result file ").add_escaped(result_file).add(" cannot be written; the judgement was: ");
            why.add(c.word).add(" ").add(judgement.message);
            const Convention& failed = convention(Outcome::judge_failure);
            say(failed, why);
            adapters::end(failed.status);
        }
    }
    say(c, judgement.message);
    adapters::end(c.status);
}

// testlib's two spellings, and no other.
bool is_appes(const adapters::Argument& word) { return same_text(word, "-appes") || same_text(word, "-APPES"); }

// A result file that is one of the judged files would be cut by the write:
// it is refused before anything is written.
bool names_a_judged_file(const char* name) {
    for (const char* judged : {input, output, answer})
        if (adapters::same_file(name, judged)) return true;
    return false;
}

// A judge failure before the pass that writes nothing to the result file.
[[noreturn]] void fail_without_result_file(const Text& why) {
    result_file[0] = '\0';
    adapters::fail_before_pass(why, answer_with);
}

// Where the positional arguments stand, and how many there are: testlib's
// options --testset NAME (not empty) and --group NAME go wherever they
// stand, and a judge (Polygon) may give them; one without its value fails.
std::int32_t positional_arguments(std::int32_t (&at)[ARGUMENTS_MAX + 1]) {
    // Past every argument: an argument that is not there reads as empty.
    for (std::int32_t& i : at) i = NOT_GIVEN;
    std::int32_t count = 0;
    const std::int32_t given = adapters::own_argument_count();
    for (std::int32_t i = 1; i <= given; ++i) {
        adapters::Argument word, value;
        adapters::own_argument(i, word);
        const bool testset = same_text(word, "--testset");
        if (testset || same_text(word, "--group")) {
            adapters::own_argument(i + 1, value);
            if (i == given || (testset && value[0] == '\0')) {
                Text why;
                fail_without_result_file(why.add(word).add(" without its value; ").add(USAGE));
            }
            ++i;
            continue;
        }
        if (count <= ARGUMENTS_MAX) at[count] = i;
        ++count;
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    adapters::start(argc, argv, answer_with);
    std::int32_t at[ARGUMENTS_MAX + 1];
    const std::int32_t count = positional_arguments(at);
    Text why;
    const bool named = adapters::take_names({&input, &output, &answer}, at, USAGE, why);
    adapters::own_argument(at[3], result_file);
    adapters::Argument mode;
    adapters::own_argument(at[4], mode);
    appes = is_appes(mode);
    if (adapters::length(result_file) > adapters::NAME_MAX_BYTES) {
        why.clear();
        fail_without_result_file(why.add("the result file's name is too long: ").add_escaped(result_file));
    }
    // testlib takes three to five arguments, the fifth -appes alone.
    if (count > ARGUMENTS_MAX) {
        why.clear();
        fail_without_result_file(why.add("more than five arguments; ").add(USAGE));
    }
    if (count == ARGUMENTS_MAX && !appes) {
        why.clear();
        fail_without_result_file(why.add("the fifth argument is not -appes: ").add_escaped(mode).add("; ").add(USAGE));
    }
    if (!named) adapters::fail_before_pass(why, answer_with);
    if (result_file[0] != '\0' && names_a_judged_file(result_file)) {
        fail_without_result_file(why.add("the result file ")
                                     .add_escaped(result_file)
                                     .add(" is one of the judged files; it is left as it is"));
    }
    adapters::run_pass(input, output, answer, answer_with);
}
