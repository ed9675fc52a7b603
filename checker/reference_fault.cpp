/*
 * Turns a finding about the reference answer into one line of text and ends the run with it. The
 * fault picks a function from a table, which appends fixed text and numbers to a buffer on the
 * stack; the buffer then goes to the stop with its length and the caller's address.
 */
#include "checker/reference_fault.h"

#include "checker/verdicts.h"
#include "textio/runtime.h"

namespace checker {

namespace {

// Every message below is far shorter: a few words and at most six numbers.
constexpr std::int32_t MESSAGE_MAX_BYTES = 255;

class Message {
public:
    Message& operator<<(const char* text) {
        while (*text != '\0') bytes_[size_++] = *text++;
        return *this;
    }
    // write_decimal writes at the current end and returns how many bytes it added. No zero byte is
    // appended, so the text is only valid together with size().
    Message& operator<<(VerdictNumber n) {
        size_ += write_decimal(n, bytes_ + size_);
        return *this;
    }
    const char* bytes() const { return bytes_; }
    std::int32_t size() const { return size_; }

private:
    char bytes_[MESSAGE_MAX_BYTES];
    std::int32_t size_ = 0;
};

constexpr char NO_TREE[] = "Reference answer is no spanning tree: ";

void say_no_edge(Message& m, const ReferenceFinding& f, const CostsJudged& c) {
    m << NO_TREE << "its edge number " << verdict_number(f.number) << " of " << verdict_number(c.nv - 1) << " is ";
    // A number the file does not hold reads as 0.
    if (f.edge == 0)
        m << "0 or missing";
    else
        m << verdict_number(f.edge);
    // With NE = 7 and the number 9 this ends in "is 9, not an edge 1 .. 7"; without edges that
    // range would be empty.
    if (c.ne >= 1)
        m << ", not an edge 1 .. " << verdict_number(c.ne);
    else
        m << ", and the task has no edges";
}

void say_end_point_apart(Message& m, const ReferenceFinding& f, const CostsJudged& c) {
    m << NO_TREE << "its edge " << verdict_number(f.edge) << " joins points " << verdict_number(f.line.A) << " and "
      << verdict_number(f.line.B) << ", not both in 1 .. " << verdict_number(c.nv);
}

// The point is the smallest one apart from point 1; others may be apart too.
void say_points_apart(Message& m, const ReferenceFinding& f, const CostsJudged&) {
    m << NO_TREE << "its edges do not join point " << verdict_number(f.point) << " to point 1";
}

void say_costs_more(Message& m, const ReferenceFinding&, const CostsJudged& c) {
    m << "Reference answer is no minimum spanning tree: the listed edges join every point at cost "
      << verdict_number(c.listed) << ", less than its cost " << verdict_number(c.reference);
}

using Saying = void (*)(Message&, const ReferenceFinding&, const CostsJudged&);

// By fault, in the order of ReferenceFault; none has no saying.
constexpr Saying SAYINGS[] = {nullptr, say_no_edge, say_end_point_apart, say_points_apart, say_costs_more};
// costs_more is 4, so the table needs 5 entries. Only the count is checked: a reordered enum needs
// the table reordered with it.
static_assert(sizeof SAYINGS / sizeof SAYINGS[0] == static_cast<std::size_t>(ReferenceFault::costs_more) + 1);

}  // namespace

// Kept out of line so that the return address lies in the function that found the fault.
[[gnu::noinline]] void stop_reference_fault(const ReferenceFinding& finding, const CostsJudged& costs) {
    Message m;
    SAYINGS[static_cast<std::int32_t>(finding.fault)](m, finding, costs);
    textio::stop_judging(REFERENCE_KIND, m.bytes(), m.size(), __builtin_return_address(0));
}

}  // namespace checker
