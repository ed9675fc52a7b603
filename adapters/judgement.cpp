#include "adapters/judgement.h"

#include "checker/graph.h"
#include "checker/verdicts.h"

namespace adapters {
namespace {

// The verdict line from its start: the texts of checker/verdicts.h and the
// numbers the checker puts between them.
class Reading {
public:
    Reading(const unsigned char* bytes, std::int32_t size) : bytes_(bytes), size_(size) {}

    template <std::size_t N>
    bool take(const checker::Cp1251Text<N>& t) {
        if (t.size > size_ - at_) return false;
        for (std::int32_t i = 0; i < t.size; ++i) {
            if (bytes_[at_ + i] != static_cast<unsigned char>(t.bytes[i])) return false;
        }
        at_ += t.size;
        return true;
    }
    // A minus or none, then digits; kept as they stand.
    bool number(Text& digits) {
        std::int32_t end = at_;
        if (end < size_ && bytes_[end] == '-') ++end;
        const std::int32_t first_digit = end;
        while (end < size_ && bytes_[end] >= '0' && bytes_[end] <= '9') ++end;
        if (end == first_digit) return false;
        digits.add(reinterpret_cast<const char*>(bytes_ + at_), end - at_);
        at_ = end;
        return true;
    }
    bool done() const { return at_ == size_; }

private:
    const unsigned char* bytes_;
    std::int32_t size_;
    std::int32_t at_ = 0;
};

struct Whole {
    const unsigned char* bytes;
    std::int32_t size;
    Reading reading() const { return {bytes, size}; }
};

// Verdicts with no number in them.
struct FixedVerdict {
    bool (*is)(Reading&);
    Outcome outcome;
    const char* meaning;
};

template <const auto& TEXT>
bool is_text(Reading& r) {
    return r.take(TEXT) && r.done();
}

constexpr FixedVerdict FIXED_VERDICTS[] = {
    {is_text<checker::text::INPUT_MISSING>, Outcome::judge_failure, "the task input does not exist"},
    {is_text<checker::text::OUTPUT_MISSING>, Outcome::wrong_answer, "the contestant output does not exist"},
    {is_text<checker::text::ANSWER_MISSING>, Outcome::judge_failure, "the reference answer does not exist"},
    {is_text<checker::text::INPUT_UNOPENABLE>, Outcome::judge_failure, "the task input cannot be opened"},
    {is_text<checker::text::OUTPUT_UNOPENABLE>, Outcome::wrong_answer, "the contestant output cannot be opened"},
    {is_text<checker::text::ANSWER_UNOPENABLE>, Outcome::judge_failure, "the reference answer cannot be opened"},
    {is_text<checker::text::READ_ERROR>, Outcome::presentation_error,
     "a token of the contestant output is not a 32-bit integer"},
};

// The meaning of a verdict line in English; false for a line the checker
// does not write.
bool read_verdict(const Whole& line, Outcome& outcome, Text& meaning) {
    for (const FixedVerdict& v : FIXED_VERDICTS) {
        Reading r = line.reading();
        if (v.is(r)) {
            outcome = v.outcome;
            meaning.add(v.meaning);
            return true;
        }
    }
    Text first, second;
    outcome = Outcome::wrong_answer;
    if (Reading r = line.reading(); r.take(checker::text::INVALID_EDGE) && r.number(first) && r.done()) {
        meaning.add("edge number ").add(first);
        const std::int32_t edges = checker::task_edge_count();
        if (edges >= 1)
            meaning.add(" is not one of the task's edges 1 .. ").add(static_cast<std::int64_t>(edges));
        else
            meaning.add(" is listed, and the task has no edges");
        // The end-of-data test passes over only these four blanks: after the
        // last number any other byte below 33 makes one more read, and a
        // read at the end of the data yields 0.
        if (first.size() == 1 && first.bytes()[0] == '0')
            meaning.add(
                "; a 0 is also read after the last number when a byte below 33 other than tab, line feed, "
                "carriage return and space follows it, such as a NUL or a form feed");
        return true;
    }
    first.clear();
    if (Reading r = line.reading(); r.take(checker::text::EDGE_COUNT) && r.number(first) &&
                                    r.take(checker::text::EDGE_COUNT_EXPECTED) && r.number(second) && r.done()) {
        meaning.add("edges listed: ").add(first).add(", expected: ").add(second).add(", one less than the points");
        return true;
    }
    first.clear();
    second.clear();
    if (Reading r = line.reading(); r.take(checker::text::COST) && r.number(first) &&
                                    r.take(checker::text::COST_EXPECTED) && r.number(second) && r.done()) {
        meaning.add("the listed edges cost ").add(first).add(", the reference costs ").add(second);
        return true;
    }
    first.clear();
    if (Reading r = line.reading();
        r.take(checker::text::POINT) && r.number(first) && r.take(checker::text::POINT_UNREACHABLE) && r.done()) {
        meaning.add("point ").add(first).add(
            " is not reached: no listed edge touches it, or the listed edges do not join it to point 1");
        return true;
    }
    first.clear();
    if (Reading r = line.reading(); r.number(first) && r.take(checker::text::ACCEPTED) && r.done()) {
        outcome = Outcome::accepted;
        meaning.add("accepted");
        return true;
    }
    return false;
}

// The verdict's own text: what follows the points and " - ", without the
// blank that some texts end in.
void add_verdict_text(const Whole& line, Text& out) {
    std::int32_t from = 0;
    while (from + 3 <= line.size &&
           !(line.bytes[from] == ' ' && line.bytes[from + 1] == '-' && line.bytes[from + 2] == ' '))
        ++from;
    from = from + 3 <= line.size ? from + 3 : 0;
    std::int32_t end = line.size;
    while (end > from && line.bytes[end - 1] == ' ') --end;
    out.add_cp1251(line.bytes + from, end - from);
}

bool starts_with(const char* bytes, std::int32_t size, const char* prefix) {
    std::int32_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= size || bytes[i] != prefix[i]) return false;
    }
    return true;
}

// What the kind and message of a diagnostic's line 2 tell the jury.
const char* stop_meaning(const char* line, std::int32_t size) {
    if (starts_with(line, size, "ERangeError") || starts_with(line, size, "EIntOverflow"))
        return "bad jury data: the task input or the reference answer breaks a limit of the checker, or a listed "
               "edge is one the checker cannot judge; mstjury validate names it";
    if (starts_with(line, size, "EInOutError : Invalid input"))
        return "a malformed number in the task input or the reference answer";
    if (starts_with(line, size, "EOutOfMemory")) return "the edge table does not fit in the memory the judge gives";
    if (starts_with(line, size, "EInOutError")) return "a file error";
    if (starts_with(line, size, "EConvertError")) return "bad points";
    return "a fault inside the checker";
}

// "the checker stopped without a verdict (status 217): LINE 2 (meaning);
// diagnostic: LINE 1 / LINE 2 / ..."
void describe_stop(const platform::capture::PassEnd& end, Text& out) {
    const char* lines[8];
    std::int32_t sizes[8];
    std::int32_t count = 0;
    for (std::int32_t at = 0; at < end.diagnostic_size && count < 8;) {
        std::int32_t stop = at;
        while (stop < end.diagnostic_size && end.diagnostic[stop] != '\r' && end.diagnostic[stop] != '\n') ++stop;
        if (stop > at) {
            lines[count] = end.diagnostic + at;
            sizes[count++] = stop - at;
        }
        at = stop + 1;
    }
    out.add("the checker stopped without a verdict (status ").add(static_cast<std::int64_t>(end.status)).add(")");
    if (count < 2) {
        out.add(", and with no diagnostic");
        return;
    }
    out.add(": ").add_printable(lines[1], sizes[1]).add(" (").add(stop_meaning(lines[1], sizes[1]));
    out.add("); diagnostic: ");
    for (std::int32_t i = 0; i < count; ++i) {
        if (i > 0) out.add(" / ");
        // The stack lines start with two blanks.
        std::int32_t skip = 0;
        while (skip < sizes[i] && lines[i][skip] == ' ') ++skip;
        out.add_printable(lines[i] + skip, sizes[i] - skip);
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
    // A verdict is one line and CR LF.
    Whole line{end.report, end.report_size};
    if (!end.report_created || line.size < 2 || line.bytes[line.size - 2] != '\r' ||
        line.bytes[line.size - 1] != '\n') {
        out.message.add("the checker ended with status 0 and no verdict line");
        return;
    }
    line.size -= 2;
    Text meaning;
    if (!read_verdict(line, out.outcome, meaning)) {
        out.outcome = Outcome::judge_failure;
        out.message.add("the checker gave a verdict line it has no meaning for: ");
        add_verdict_text(line, out.message);
        return;
    }
    add_verdict_text(line, out.message);
    out.message.add(" (").add(meaning).add(")");
}

}  // namespace adapters
