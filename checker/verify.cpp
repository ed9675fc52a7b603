#include "checker/verify.h"

#include "checker/recording.h"
#include "checker/report.h"
#include "textio/runtime.h"

namespace checker {

bool U[NV_MAX + 1];
std::uint64_t W = 0;

namespace {

// Which points the listed edges join: a union-find over every point number
// an edge may name, so that a path through a point above NV counts too.
std::uint16_t joined_to[NV_MAX + 1];

std::uint16_t group_of(std::uint16_t p) {
    while (joined_to[p] != p) {
        joined_to[p] = joined_to[joined_to[p]];
        p = joined_to[p];
    }
    return p;
}

void join(std::uint16_t a, std::uint16_t b) {
    const std::uint16_t ga = group_of(a);
    const std::uint16_t gb = group_of(b);
    // The smaller number leads its group, which keeps every chain short
    // enough for halving and the table free of any other state.
    if (ga < gb)
        joined_to[gb] = ga;
    else
        joined_to[ga] = gb;
}

void mark_points_untouched() {
    for (K = 1; K <= NV; ++K) {
        if (K > NV_MAX) textio::stop_range();
        U[K] = true;
    }
    for (std::uint16_t p = 1; p <= NV_MAX; ++p) joined_to[p] = p;
}

void touch(std::uint16_t point) {
    if (point < 1 || point > NV_MAX) textio::stop_range();
    U[point] = false;
}

void read_listed_edges() {
    K = 0;
    NT = 0;
    W = 0;
    while (!OUTPUT_CALLS.at_end_of_data(F1)) {
        K = OUTPUT_CALLS.read_signed(F1);
        if (textio::take_io_error() != 0) REP(text::READ_ERROR);
        if (K <= 0 || K > NE) REP(VerdictLine(text::INVALID_EDGE).append(K));
        // K <= NE <= NE_MAX here: the graph reader stopped on any NE above
        // NE_MAX.
        if (__builtin_add_overflow(NT, 1, &NT)) textio::stop_overflow();
        const EDGE e = edge(K);
        if (e.W < 0) textio::stop_range();
        if (__builtin_add_overflow(W, static_cast<std::uint64_t>(e.W), &W)) textio::stop_overflow();
        touch(e.A);
        touch(e.B);
        join(e.A, e.B);
    }
    textio::close(F1);
}

// The smallest point 1 .. NV that no listed edge touches, else the smallest
// in 2 .. NV that they do not join to point 1; 0 when there is none.
std::int32_t unreachable_point() {
    K = 0;
    do ++K;
    while (!U[K] && K != NV);
    if (U[K]) return K;
    const std::uint16_t first = group_of(1);
    for (K = 2; K <= NV; ++K) {
        if (group_of(static_cast<std::uint16_t>(K)) != first) return K;
    }
    return 0;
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
        if (OUTPUT_CALLS.at_end_of_data_ahead(F1)) return true;
        if (listed == LISTINGS_MAX) return false;
        const std::int32_t k = OUTPUT_CALLS.read_signed_ahead(F1);
        if (textio::take_io_error() != 0 || k <= 0 || k > NE) return true;
        keep_line(k);
    }
}

void verify_output() {
    mark_points_untouched();
    read_listed_edges();
    const std::int32_t expected = NV - 1;  // NV > -2147483648: the graph reader checked
    if (NT != expected)
        REP(VerdictLine(text::EDGE_COUNT).append(NT).append(text::EDGE_COUNT_EXPECTED).append(expected));
    if (W != W0) REP(VerdictLine(text::COST).append(W).append(text::COST_EXPECTED).append(W0));
    // A lone point needs no edge, so it has nothing to reach.
    if (NV >= 2) {
        const std::int32_t point = unreachable_point();
        if (point != 0) REP(VerdictLine(text::POINT).append(point).append(text::POINT_UNREACHABLE));
    }
    REP(VerdictLine().append(static_cast<std::int32_t>(PTS)).append(text::ACCEPTED));
}

}  // namespace checker
