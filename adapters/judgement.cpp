#include "adapters/judgement.h"

#include "checker/driver.h"
#include "checker/reference_fault.h"
#include "textio/runtime.h"

namespace adapters {
namespace {

using checker::VerdictKind;

// What a verdict means to a judge, and to a jury in English: HOLE where
// the verdict's numbers go, in their order; DETAIL adds what the verdict
// alone does not tell.
struct Meaning {
    VerdictKind kind;
    Outcome outcome;
    const char* text;
    void (*detail)(const checker::Verdict& verdict, Text& out);
};

// TEXT with the verdict's numbers in its holes.
void add_filled(Text& out, const char* text, std::int32_t size, const checker::Verdict& verdict) {
    checker::fill_holes(
        text, size, verdict, [&out](char c) { out.add(&c, 1); },
        [&out](const checker::VerdictNumber& n) { out.add_decimal(n.negative, n.magnitude); });
}

void add_invalid_edge_detail(const checker::Verdict& verdict, Text& out) {
    const std::int32_t edges = checker::task_edge_count();
    if (edges >= 1)
        out.add(" is not one of the task's edges 1 .. ").add(static_cast<std::int64_t>(edges));
    else
        out.add(" is listed, and the task has no edges");
    // The end-of-data test passes over only these four blanks: after the
    // last number any other byte below 33 makes one more read, and a read at
    // the end of the data yields 0.
    if (verdict.numbers[0].magnitude == 0)
        out.add(
            "; a 0 is also read after the last number when a byte below 33 other than tab, line feed, carriage "
            "return and space follows it, such as a NUL or a form feed");
}

constexpr Meaning MEANINGS[] = {
    {VerdictKind::input_missing, Outcome::judge_failure, "the task input does not exist", nullptr},
    {VerdictKind::output_missing, Outcome::wrong_answer, "the contestant output does not exist", nullptr},
    {VerdictKind::answer_missing, Outcome::judge_failure, "the reference answer does not exist", nullptr},
    {VerdictKind::input_unopenable, Outcome::judge_failure, "the task input cannot be opened", nullptr},
    {VerdictKind::output_unopenable, Outcome::wrong_answer, "the contestant output cannot be opened", nullptr},
    {VerdictKind::answer_unopenable, Outcome::judge_failure, "the reference answer cannot be opened", nullptr},
    {VerdictKind::read_error, Outcome::presentation_error, "a token of the contestant output is not a 32-bit integer",
     nullptr},
    {VerdictKind::invalid_edge, Outcome::wrong_answer, "edge number {}", add_invalid_edge_detail},
    {VerdictKind::edge_count, Outcome::wrong_answer, "edges listed: {}, expected: {}, one less than the points",
     nullptr},
    {VerdictKind::cost, Outcome::wrong_answer, "the listed edges cost {}, the reference costs {}", nullptr},
    {VerdictKind::point_unreachable, Outcome::wrong_answer,
     "point {} is not reached: no listed edge touches it, or the listed edges do not join it to point 1", nullptr},
    {VerdictKind::accepted, Outcome::accepted, "accepted", nullptr},
};

constexpr bool meanings_in_kind_order() {
    std::int32_t i = 0;
    for (const Meaning& m : MEANINGS) {
        if (static_cast<std::int32_t>(m.kind) != i++) return false;
    }
    return i == checker::VERDICT_KINDS;
}
static_assert(meanings_in_kind_order(), "one meaning per verdict kind, in the kind's order");

// "TEXT (MEANING)": the verdict's own text, its points left out and
// without the blank that some texts end in, and its meaning.
void describe_verdict(const checker::Verdict& verdict, Judgement& out) {
    const Meaning& meaning = MEANINGS[static_cast<std::int32_t>(verdict.kind)];
    const checker::VerdictText& text = checker::text_of(verdict.kind);
    std::int32_t size = text.utf8_size;
    while (size > 0 && text.utf8[size - 1] == ' ') --size;
    out.outcome = meaning.outcome;
    add_filled(out.message, text.utf8, size, verdict);
    out.message.add(" (");
    const std::int32_t meaning_size = length(meaning.text);
    add_filled(out.message, meaning.text, meaning_size, verdict);
    if (meaning.detail != nullptr) meaning.detail(verdict, out.message);
    out.message.add(")");
}

// What a stop's kind, and for a file error its number, tell the jury: the
// first row that matches.
struct StopMeaning {
    const char* kind;
    std::uint16_t number;  // ANY_NUMBER: any
    const char* meaning;
};

constexpr std::uint16_t ANY_NUMBER = 0xFFFF;
constexpr char JURY_DATA[] =
    "bad jury data: the task input or the reference answer breaks a limit of the checker, or a listed edge is one "
    "the checker cannot judge; mstjury validate names it";

constexpr char SHORTAGE[] =
    "the judge ran out of file descriptors or memory: the judge's failure, not the submission's; judge it again";

constexpr StopMeaning STOP_MEANINGS[] = {
    {checker::REFERENCE_KIND, ANY_NUMBER,
     "the jury's reference answer is wrong, not the contestant: mend it (mstjury answer writes a minimum spanning "
     "tree, mstjury validate checks the test) and judge again"},
    {textio::RANGE_KIND, ANY_NUMBER, JURY_DATA},
    {textio::OVERFLOW_KIND, ANY_NUMBER, JURY_DATA},
    {textio::IN_OUT_KIND, platform::io::INVALID_INPUT, "a malformed number in the task input or the reference answer"},
    {textio::IN_OUT_KIND, platform::io::TOO_MANY_OPEN_FILES, SHORTAGE},
    {textio::OUT_OF_MEMORY_KIND, platform::io::NOT_ENOUGH_MEMORY, SHORTAGE},
    {textio::OUT_OF_MEMORY_KIND, ANY_NUMBER, "the edge table does not fit in the memory the judge gives"},
    {textio::IN_OUT_KIND, ANY_NUMBER, "a file error"},
    {textio::UNKNOWN_KIND, ANY_NUMBER, "a file error that the system reported, such as a read error"},
};

const char* stop_meaning(const textio::Stop* stop) {
    if (stop != nullptr) {
        for (const StopMeaning& m : STOP_MEANINGS)
            if (same_text(m.kind, stop->kind) && (m.number == ANY_NUMBER || m.number == stop->number)) return m.meaning;
    }
    return "a fault inside the checker";
}

// "the checker stopped without a verdict (status 217): LINE 2 (meaning);
// diagnostic: LINE 1 / LINE 2 / ..."
void describe_stop(const platform::capture::PassEnd& end, Text& out) {
    const textio::Stop* const stop = textio::stop_given();
    out.add("the checker stopped without a verdict (status ").add(static_cast<std::int64_t>(end.status)).add(")");
    if (stop == nullptr || stop->line_count < 2) {
        out.add(", and with no diagnostic");
        return;
    }
    out.add(": ").add_printable(stop->lines[1].bytes, stop->lines[1].size).add(" (").add(stop_meaning(stop));
    out.add("); diagnostic: ");
    for (std::int32_t i = 0; i < stop->line_count; ++i) {
        if (i > 0) out.add(" / ");
        const textio::StopLine& line = stop->lines[i];
        // The stack lines start with two blanks.
        std::int32_t skip = 0;
        while (skip < line.size && line.bytes[skip] == ' ') ++skip;
        out.add_printable(line.bytes + skip, line.size - skip);
    }
}

}  // namespace

void judge(const platform::capture::PassEnd& end, Judgement& out) {
    out.message.clear();
    out.outcome = Outcome::judge_failure;
    if (end.status != 0) {
        describe_stop(end, out.message);
        return;
    }
    const checker::Verdict* const verdict = checker::given_verdict();
    if (verdict == nullptr) {
        out.message.add("the checker ended with status 0 and no verdict");
        return;
    }
    describe_verdict(*verdict, out);
}

}  // namespace adapters
