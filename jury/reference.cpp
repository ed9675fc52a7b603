/*
 * Reads the jury's reference answer as a list of edge numbers and notes, as findings on the
 * answer, where it would stop the checker or is no minimum spanning tree. read_reference collects
 * the numbers, NamedEdges marks which lines of the task input they ask for, and judge_reference
 * looks those lines up, adds their costs and compares the sum with the given tree. The lines must
 * be in NamedEdges before judging, since a number whose line is not there is passed over without a
 * finding.
 */
#include "jury/reference.h"

#include "checker/reference_tree.h"

#include <climits>
#include <string>
#include <utility>

namespace jury {

namespace {

// A reference that names no edge costs less than it seems to; the checker
// stops wherever a listing's cost differs from it.
const char* const ADDS_ZERO = "the checker adds cost 0 for it, but the reference is no spanning tree";
// What the checker does with a reference that is no spanning tree, or no
// minimum one, instead of the cost verdict.
const char* const STOPS_ON_IT = "the checker stops (EReferenceError, a judge failure)";

std::string number(std::size_t i, std::int32_t edge) { return nth_number(i) + " is edge " + std::to_string(edge); }

// The line of a number that names a line of the task input, or null, with
// what is wrong noted. OK turns false where the checker stops.
const EdgeLine* judge_number(Findings& findings, const Header& h, std::size_t i, const ReferenceNumber& n,
                             const NamedEdges& named, std::int32_t held, bool& ok) {
    // The order of the tests matters: each relies on the ones before, and the first that applies
    // gives the number's only finding here. A null result alone does not make the cost unknown;
    // only the cases that also clear OK do.
    if (n.malformed) {
        findings.note(Role::answer, Kind::malformed_number, n.at, [&] {
            return nth_number(i) + ", " + n.token + ", is not a number the checker reads (a signed 32-bit integer); " +
                   STOPS;
        });
        ok = false;
        return nullptr;
    }
    if (n.edge < 0 || n.edge > checker::NE_MAX) {
        findings.note(Role::answer, Kind::edge_number_out_of_range, n.at,
                      [&] { return number(i, n.edge) + ", outside 0..8386560: " + STOPS; });
        ok = false;
        return nullptr;
    }
    // OK stays as it was: the number adds 0, as it does in the checker, so the total is still
    // known.
    if (n.edge == 0) {
        findings.note(Role::answer, Kind::names_no_edge, n.at,
                      [&] { return number(i, n.edge) + ", which does not exist: " + ADDS_ZERO; });
        return nullptr;
    }
    // NE is compared only when it was read properly; the test against HELD below works without it.
    if (h.ne_valid && n.edge > h.ne) {
        findings.note(Role::answer, Kind::names_no_edge, n.at,
                      [&] { return number(i, n.edge) + ", above NE = " + std::to_string(h.ne) + ": " + ADDS_ZERO; });
        return nullptr;
    }
    if (n.edge > held) {
        findings.note(Role::answer, Kind::names_no_edge, n.at, [&] {
            return number(i, n.edge) + ", which the task input does not hold (it reads as 0 0 0): " + ADDS_ZERO;
        });
        return nullptr;
    }
    const EdgeLine* line = named.line(n.edge);
    if (line == nullptr) return nullptr;
    // Noted for the task input, where the checker stops already.
    if (line->malformed) {
        ok = false;
        return nullptr;
    }
    // Past this test a cost is never negative, which the unsigned sum in judge_reference relies
    // on.
    if (line->w < 0) {
        findings.note(Role::answer, Kind::named_cost_negative, n.at,
                      [&] { return number(i, n.edge) + ", of cost " + std::to_string(line->w) + ": " + STOPS; });
        ok = false;
        return nullptr;
    }
    return line;
}

void note_short(Findings& findings, const Header& h, std::size_t held) {
    const std::int64_t count = reference_count(h);
    // A count of -1 means NV is unusable, so nothing can be called missing. With NV = 5 and three
    // numbers held, 3 < 4 is noted.
    if (count < 0 || static_cast<std::int64_t>(held) >= count) return;
    findings.note(Role::answer, Kind::reference_short, NO_PLACE, [&] {
        return "holds " + counted(static_cast<std::int64_t>(held), "edge number") +
               ", but the checker reads NV - 1 = " + std::to_string(count) +
               ": the missing ones read as edge 0, of cost 0, and the reference is no spanning tree";
    });
}

// The checker's own test of the reference: the first edge of it with an end
// point outside 1 .. NV, which no spanning tree of the points has. Numbers
// that name no line are noted above.
void note_end_point_apart(Findings& findings, const Header& h, const std::vector<ReferenceNumber>& numbers,
                          const NamedEdges& named) {
    // With fewer than two points there is no edge to test, and NV - 1 would be no usable size for
    // the list.
    if (h.nv < 2) return;
    // Places with a malformed or missing number stay 0. With NV = 5 and three numbers, the fourth
    // is 0. The list can also be longer than NV - 1, hence both bounds in the loop.
    std::vector<std::int32_t> edges(static_cast<std::size_t>(h.nv - 1), 0);
    for (std::size_t i = 0; i < numbers.size() && i < edges.size(); ++i)
        if (!numbers[i].malformed) edges[i] = numbers[i].edge;
    const auto edge_of = [&named](std::int32_t k) {
        const EdgeLine* line = named.line(k);
        // A line that the task input does not hold, or whose end point
        // stops every run, is noted elsewhere: a loop at point 1 here, so
        // that the test goes on to the next number.
        if (line == nullptr || line->malformed || !checker::end_point_fits(line->a) ||
            !checker::end_point_fits(line->b))
            return checker::EDGE{1, 1, 1};
        // Both ends have passed end_point_fits by now, so narrowing them to 16 bits is reached
        // only after that test.
        return checker::EDGE{line->w, static_cast<std::uint16_t>(line->a), static_cast<std::uint16_t>(line->b)};
    };
    checker::PointGroups groups;
    const checker::ReferenceFinding found = checker::spanning_tree_fault(h.nv, h.ne, edges.data(), edge_of, groups);
    // Other faults are dropped here: judge_number notes numbers that name no edge, and
    // judge_reference notes points that are not joined.
    if (found.fault != checker::ReferenceFault::end_point_apart) return;
    // The finding counts numbers from 1, the list from 0.
    const std::size_t i = static_cast<std::size_t>(found.number - 1);
    findings.note(Role::answer, Kind::reference_end_point_apart, numbers[i].at, [&] {
        return number(i, found.edge) + ", between points " + std::to_string(found.line.A) + " and " +
               std::to_string(found.line.B) + ", not both in 1..NV = " + std::to_string(h.nv) +
               ": the reference is no spanning tree";
    });
}

}  // namespace

// -1 says that the count is unknown, 0 that no edge is needed; read_reference and note_short treat
// the two differently. NV = 5 gives 4.
std::int64_t reference_count(const Header& h) {
    if (!h.nv_valid) return -1;
    if (h.nv == INT_MIN || h.nv < 1) return 0;
    return static_cast<std::int64_t>(h.nv) - 1;
}

std::vector<ReferenceNumber> read_reference(Source& s, std::int64_t count, Findings& findings) {
    std::vector<ReferenceNumber> numbers;
    // An unknown or too large count is not used as a limit. Up to NV_MAX numbers are read instead,
    // so reading stays bounded whatever NV says.
    const bool all_read_counted = count >= 0 && count <= checker::NV_MAX - 1;
    if (!all_read_counted) count = checker::NV_MAX;
    TokenSeen seen;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t edge = s.reader.read_signed(seen);
        note_failure(s);
        // An empty token means that the text has ended. The list is then shorter than COUNT, which
        // note_short reports later.
        if (seen.size == 0) {
            note_end_mark(s, Role::answer, {seen.place, seen.end_mark}, findings);
            return numbers;
        }
        if (seen.cut) {
            findings.note(Role::answer, Kind::token_cut, seen.place,
                          [&] { return cut_text(nth_number(numbers.size()), seen, edge); });
        }
        // A malformed number keeps its place in the list, so that later ones keep their positions
        // in messages. Its text is stored only in that case, for the message.
        numbers.push_back({edge, seen.invalid, seen.place, seen.invalid ? shown_token(seen) : std::string()});
    }
    // Without a usable count, no token can be said to come after the last one.
    if (!all_read_counted) return numbers;
    // One read more, just to see whether anything follows; its value is ignored. With a count of 0
    // this is the first read, so any token is text too many.
    s.reader.read_signed(seen);
    note_failure(s);
    if (seen.size == 0) {
        note_end_mark(s, Role::answer, {seen.place, seen.end_mark}, findings);
    } else {
        findings.note(Role::answer, Kind::text_after_last_read, seen.place, [&] {
            return "text after the NV - 1 = " + std::to_string(count) + " edge numbers; the checker reads none of it";
        });
    }
    return numbers;
}

NamedEdges::NamedEdges(const std::vector<ReferenceNumber>& numbers) {
    for (const ReferenceNumber& n : numbers) {
        // Keeps the index below inside the table. Numbers left out here get their findings in
        // judge_number; a number listed twice sets the same mark again.
        if (n.malformed || n.edge < 1 || n.edge > checker::NE_MAX) continue;
        // The table is made at the first usable number, so a reference without one takes no room
        // for it. The extra place lets an edge number be the index itself.
        if (named_.empty()) named_.resize(static_cast<std::size_t>(checker::NE_MAX) + 1);
        named_[static_cast<std::size_t>(n.edge)] = true;
    }
}

// Null when no line is held for K. The pointer leads into lines_, so it is good only while that
// entry stays.
const EdgeLine* NamedEdges::line(std::int32_t k) const {
    const auto it = lines_.find(k);
    return it == lines_.end() ? nullptr : &it->second;
}

ReferenceCost judge_reference(Findings& findings, const Header& h, const std::vector<ReferenceNumber>& numbers,
                              const NamedEdges& named, std::int32_t held, const SpanningTree& tree) {
    ReferenceCost cost;
    // Starts true and can only be turned false, by judge_number; one number that stops the checker
    // makes the whole cost unknown.
    cost.known = true;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const EdgeLine* line = judge_number(findings, h, i, numbers[i], named, held, cost.known);
        if (line == nullptr) continue;
        // An edge listed twice is added twice. Numbers 2, 0, 5 with costs 3 and 4 for edges 2 and
        // 5 give 7, and the cost stays known.
        cost.w0 += static_cast<std::uint64_t>(line->w);
        ends.emplace_back(line->a, line->b);
    }
    note_short(findings, h, numbers.size());
    // The tests below go through the points 1 .. NV. note_short comes before this because it deals
    // with an unusable NV itself.
    if (!has_points(h)) return cost;
    note_end_point_apart(findings, h, numbers, named);
    for (const std::int32_t p : points_not_joined(h.nv, ends)) {
        findings.note(Role::answer, Kind::reference_not_joined, NO_PLACE, [&] {
            return "point " + std::to_string(p) +
                   " is not joined to point 1 by the reference's edges: the reference is no spanning tree";
        });
    }
    // Compared only when each cost could be read and the task's own graph is connected, for
    // otherwise there is no minimum spanning tree to compare with. A difference either way counts:
    // a reference with edges missing may well cost less.
    if (cost.known && tree.unjoined.empty() && cost.w0 != tree.cost) {
        findings.note(Role::answer, Kind::reference_cost_differs, NO_PLACE, [&] {
            return "the reference costs " + std::to_string(cost.w0) + ", but a minimum spanning tree costs " +
                   std::to_string(tree.cost) + ": " + STOPS_ON_IT + " on every minimum spanning tree listed";
        });
    }
    return cost;
}

}  // namespace jury
