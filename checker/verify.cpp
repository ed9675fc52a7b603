#include "checker/verify.h"

#include "checker/reference_fault.h"
#include "checker/report.h"
#include "checker/state.h"
#include "textio/runtime.h"

namespace checker {

namespace {

void mark_points_untouched() {
    for (std::int32_t point = 1; point <= state.NV; ++point) {
        if (point > NV_MAX) textio::stop_range();
        state.U[point] = true;
    }
    state.listed_groups.clear();
}

void touch(std::uint16_t point) {
    if (point < 1 || point > NV_MAX) textio::stop_range();
    state.U[point] = false;
}

void read_listed_edges() {
    state.NT = 0;
    state.W = 0;
    while (!state.output_calls.at_end_of_data(state.F1)) {
        const std::int32_t K = state.output_calls.read_signed(state.F1);
        if (textio::take_io_error() != 0) REP(rejection(VerdictKind::read_error));
        if (K <= 0 || K > state.NE) REP(rejection(VerdictKind::invalid_edge, verdict_number(K)));
        // K <= NE <= NE_MAX here: the graph reader stopped on any NE above
        // NE_MAX.
        if (__builtin_add_overflow(state.NT, 1, &state.NT)) textio::stop_overflow();
        const EDGE e = edge(K);
        if (e.W < 0) textio::stop_range();
        if (__builtin_add_overflow(state.W, static_cast<std::uint64_t>(e.W), &state.W)) textio::stop_overflow();
        touch(e.A);
        touch(e.B);
        state.listed_groups.join(e.A, e.B);
    }
    textio::close(state.F1);
}

// The smallest point 1 .. NV that no listed edge touches, else the smallest
// in 2 .. NV that they do not join to point 1; 0 when there is none.
std::int32_t unreachable_point() {
    std::int32_t point = 0;
    do ++point;
    while (!state.U[point] && point != state.NV);
    if (state.U[point]) return point;
    return state.listed_groups.first_apart(state.NV);
}

// Called with the count right (NV in 2 .. NV_MAX, so the reference's NV - 1
// numbers are all kept) and the costs apart: the cost verdict holds only if
// the reference is a spanning tree and no listing that joins every point
// costs less.
void judge_reference() {
    const auto edge_of = [](std::int32_t k) { return edge(k); };
    ReferenceFinding finding =
        spanning_tree_fault(state.NV, state.NE, state.reference_numbers, edge_of, state.reference_groups);
    if (finding.fault == ReferenceFault::none && state.W < state.W0 && unreachable_point() == 0)
        finding.fault = ReferenceFault::costs_more;
    if (finding.fault != ReferenceFault::none) stop_reference_fault(finding, {state.NV, state.NE, state.W, state.W0});
}

}  // namespace

// The calls of read_listed_edges up to the checks that need the edges: they
// end at a listing that gives a verdict (a read error, a number that is no
// edge), or at the end of the list; the listings in between are kept as
// lines. When more than LISTINGS_MAX follow, the table pass judges the
// output, and its reading goes on from the end of the record: the number
// that the last end-of-data test found.
bool read_listings_ahead() {
    for (std::int32_t listed = 0;; ++listed) {
        if (state.output_calls.at_end_of_data_ahead(state.F1)) return true;
        if (listed == LISTINGS_MAX) return false;
        const std::int32_t k = state.output_calls.read_signed_ahead(state.F1);
        if (textio::take_io_error() != 0 || k <= 0 || k > state.NE) return true;
        keep_line(k);
    }
}

void verify_output() {
    mark_points_untouched();
    read_listed_edges();
    const std::int32_t expected = state.NV - 1;  // NV > -2147483648: the graph reader checked
    if (state.NT != expected)
        REP(rejection(VerdictKind::edge_count, verdict_number(state.NT), verdict_number(expected)));
    if (state.W != state.W0) {
        judge_reference();
        REP(rejection(VerdictKind::cost, verdict_number(state.W), verdict_number(state.W0)));
    }
    // A lone point needs no edge, so it has nothing to reach.
    if (state.NV >= 2) {
        const std::int32_t point = unreachable_point();
        if (point != 0) REP(rejection(VerdictKind::point_unreachable, verdict_number(point)));
    }
    REP(acceptance(state.PTS));
}

}  // namespace checker
