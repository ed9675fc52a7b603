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
// result: <?xml version="1.0" encoding="utf-8"?><result
// outcome="accepted|wrong-answer|presentation-error|fail">message</result>.
// A result file that cannot be written is a judge failure.
#include "adapters/adapter.h"

namespace {

using adapters::Outcome;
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

constexpr char USAGE[] = "usage: mstcheck-testlib INPUT OUTPUT ANSWER [RESULT_FILE [-appes]]";

char input[256], output[256], answer[256], result_file[256];
bool appes = false;

void say(const Convention& c, const Text& message) {
    Text line;
    line.add(c.word).add(" ").add(message).add("\n");
    adapters::to_standard_error(line);
}

void answer_with(const adapters::Judgement& judgement) {
    const Convention& c = convention(judgement.outcome);
    if (result_file[0] != '\0') {
        Text result;
        if (appes) {
            result.add("<?xml version=\"1.0\" encoding=\"utf-8\"?><result outcome=\"").add(c.xml_outcome).add("\">");
            result.add_xml(judgement.message).add("</result>\n");
        } else {
            result.add(judgement.message);
        }
        if (!adapters::write_file(result_file, result)) {
            Text why;
            why.add("the result file ").add(result_file).add(" cannot be written; the judgement was: ");
            why.add(c.word).add(" ").add(judgement.message);
            const Convention& failed = convention(Outcome::judge_failure);
            say(failed, why);
            adapters::end(failed.status);
        }
    }
    say(c, judgement.message);
    adapters::end(c.status);
}

// Only the word -appes switches the XML on, in any case of its letters.
bool is_appes(const char (&word)[256]) {
    constexpr char APPES[] = "-appes";
    for (std::size_t i = 0; i < sizeof APPES; ++i) {
        const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (c != APPES[i]) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    adapters::start(argc, argv);
    Text why;
    const bool named = adapters::take_names({&input, &output, &answer}, USAGE, why);
    adapters::own_argument(4, result_file);
    char mode[256];
    adapters::own_argument(5, mode);
    appes = is_appes(mode);
    if (adapters::length(result_file) > adapters::NAME_MAX_BYTES) {
        why.clear();
        why.add("the result file's name is too long: ").add(result_file);
        result_file[0] = '\0';
        adapters::fail_before_pass(why, answer_with);
    }
    if (!named) adapters::fail_before_pass(why, answer_with);
    adapters::run_pass(input, output, answer, answer_with);
}
