/*
 * Explains a rejected list of edges to the jury, from the state that the finished pass leaves
 * behind and a second reading of the task input. add_jury_facts picks the explanation: groups when
 * the listed edges leave points apart, otherwise the exchange that saves most. Both hand each_edge
 * a function that keeps the best line so far, and quote that line only when the whole reading
 * succeeded. The group table, the path tables and the checker's input file object are shared
 * static state.
 */
#include "adapters/facts.h"

#include "checker/driver.h"
#include "checker/graph.h"
#include "checker/state.h"
#include "checker/tree_paths.h"
#include "textio/runtime.h"

namespace adapters {
namespace {

using checker::EDGE;
using checker::NV_MAX;

// Static: an adapter allocates nothing, and the stack is no place for
// half a megabyte.
checker::TreePaths paths;
std::uint16_t lead[NV_MAX + 1];

// Halves the path as it climbs: with 7 led by 5, 5 by 3 and 3 by 1, a call for 7 sets lead[7] to
// 3, moves to 3, and returns 1.
std::uint16_t group_of(std::uint16_t p) {
    while (lead[p] != p) {
        lead[p] = lead[lead[p]];
        p = lead[p];
    }
    return p;
}

// The groups that the listed edges make: the checker's own union-find is
// kept for its verdict, so the facts make their own.
void join_listed() {
    // Starting afresh lets add_groups call this again after add_jury_facts has done so.
    for (std::int32_t p = 0; p <= NV_MAX; ++p) lead[p] = static_cast<std::uint16_t>(p);
    for (std::int32_t i = 0; i < checker::state.NT; ++i) {
        const EDGE e = checker::edge(checker::state.listed[i]);
        const std::uint16_t a = group_of(e.A), b = group_of(e.B);
        // The larger root goes under the smaller, so a group's root is its smallest point: roots 3
        // and 8 give lead[8] = 3.
        if (a != b) lead[a > b ? a : b] = a < b ? a : b;
    }
}

// The upper bound keeps both points within the group and path tables and makes the callers' casts
// to 16 bits lossless, as NV is at most NV_MAX.
bool usable(const textio::LineOfThree& line, std::int32_t nv) {
    const auto inside = [nv](std::uint32_t p) { return p >= 1 && p <= static_cast<std::uint32_t>(nv); };
    return inside(line.a) && inside(line.b) && line.a != line.b && line.c >= 0;
}

// The task input once more, each usable edge line K to EACH(K, LINE); false
// when it does not read as the pass read it.
template <class Each>
bool each_edge(const char* input, Each each) {
    checker::State& s = checker::state;
    textio::TextFile& f = s.F0;
    textio::open_for_reading(f, input);
    if (textio::take_io_error() != 0) return false;
    const checker::TaskSize size = checker::read_task_size(f);
    bool same = textio::io_error == 0 && size.nv == s.NV && size.ne == s.NE;
    if (same) {
        textio::LineOfThreeReader lines(f);
        const std::int32_t last = checker::table_last(s.NE);
        for (std::int32_t k = 1; k <= last; ++k) {
            const textio::LineOfThree line = lines.next();
            // A line that failed to read is not handed on, but the lines before it were: callers
            // must look at the result before they use what they gathered.
            if (textio::io_error != 0) break;
            if (usable(line, s.NV)) each(k, line);
            if (lines.only_zeros_left()) break;
        }
        same = textio::io_error == 0;
    }
    textio::close(f);
    textio::take_io_error();
    return same;
}

void add_edge(Text& out, std::int32_t k, std::uint32_t a, std::uint32_t b, std::int32_t w) {
    out.add("edge ").add(static_cast<std::int64_t>(k)).add(" (").add(static_cast<std::int64_t>(a)).add("-");
    out.add(static_cast<std::int64_t>(b)).add(", cost ").add(static_cast<std::int64_t>(w)).add(")");
}

// The exchange that saves most, of equal savings the smaller edge number,
// as mstjury explain finds it.
void add_exchange(const char* input, Text& out) {
    checker::State& s = checker::state;
    // Needs listed edges that join every point, which add_jury_facts checks before it comes here.
    paths.build(s.NV, s.listed, [](std::int32_t k) { return checker::edge(k); });
    std::int32_t heaviest_in_tree = -1;
    for (std::int32_t i = 0; i < s.NT; ++i) {
        const std::int32_t w = checker::edge(s.listed[i]).W;
        if (w > heaviest_in_tree) heaviest_in_tree = w;
    }
    std::int32_t unused = 0, replaced = 0;
    textio::LineOfThree unused_line{};
    std::int64_t saving = 0;
    // The first test spares path searches: with a heaviest edge of 16 and 13 already saved, a line
    // of cost 3 or more is dropped at once.
    const bool read = each_edge(input, [&](std::int32_t k, const textio::LineOfThree& line) {
        // No path is heavier than the tree's heaviest edge.
        if (std::int64_t{heaviest_in_tree} - line.c <= saving) return;
        const checker::PathEdge most =
            paths.heaviest(static_cast<std::uint16_t>(line.a), static_cast<std::uint16_t>(line.b));
        // Equal savings keep the earlier line, which has the smaller number. A listed edge met
        // again is its own path and saves 0, so it is not taken for an unused one.
        if (std::int64_t{most.w} - line.c <= saving) return;
        saving = std::int64_t{most.w} - line.c;
        unused = k;
        unused_line = line;
        replaced = most.k;
    });
    if (!read || unused == 0) return;
    const EDGE r = checker::edge(replaced);
    out.add("exchange: unused ");
    add_edge(out, unused, unused_line.a, unused_line.b, unused_line.c);
    out.add(" replaces listed ");
    add_edge(out, replaced, r.A, r.B, r.W);
    out.add(": saves ").add(saving).add("\n");
}

void add_groups(const char* input, Text& out) {
    checker::State& s = checker::state;
    join_listed();
    std::int32_t groups = 0, with_first = 0;
    const std::uint16_t first = group_of(1);
    for (std::int32_t p = 1; p <= s.NV; ++p) {
        const std::uint16_t g = group_of(static_cast<std::uint16_t>(p));
        // Each group has one root, so counting roots counts groups; a point that no listed edge
        // touches is a group of its own.
        if (g == p) ++groups;
        if (g == first) ++with_first;
    }
    std::int32_t cheapest = 0;
    textio::LineOfThree cheapest_line{};
    const bool read = each_edge(input, [&](std::int32_t k, const textio::LineOfThree& line) {
        // The test for 0 lets the first joining edge in, since the empty cheapest_line has cost 0
        // and would turn every line away.
        if (cheapest != 0 && line.c >= cheapest_line.c) return;
        if (group_of(static_cast<std::uint16_t>(line.a)) == group_of(static_cast<std::uint16_t>(line.b))) return;
        cheapest = k;
        cheapest_line = line;
    });
    out.add("groups: ").add(static_cast<std::int64_t>(groups)).add(", the group of point 1 holds ");
    out.add(static_cast<std::int64_t>(with_first)).add(" of ").add(static_cast<std::int64_t>(s.NV)).add(" points");
    if (read && cheapest != 0) {
        out.add("; cheapest edge between two groups: ");
        add_edge(out, cheapest, cheapest_line.a, cheapest_line.b, cheapest_line.c);
    } else if (read) {
        out.add("; no edge of the task joins two groups");
    }
    out.add("\n");
}

}  // namespace

void add_jury_facts(const char* input, Text& out) {
    const checker::Verdict* verdict = checker::given_verdict();
    const checker::State& s = checker::state;
    if (verdict == nullptr || textio::stop_given() != nullptr || s.NV < 2 || s.NV > NV_MAX ||
        s.NT > checker::LISTINGS_MAX)
        return;
    if (verdict->kind == checker::VerdictKind::point_unreachable) return add_groups(input, out);
    if (verdict->kind != checker::VerdictKind::cost) return;
    // A cost verdict alone does not show that the edges form a tree: with four points, 1-2, 2-3
    // and 1-3 leave point 4 apart, and then the groups are reported.
    join_listed();
    const std::uint16_t first = group_of(1);
    for (std::int32_t p = 2; p <= s.NV; ++p)
        if (group_of(static_cast<std::uint16_t>(p)) != first) return add_groups(input, out);
    add_exchange(input, out);
}

}  // namespace adapters
