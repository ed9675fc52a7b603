#include "checker/verify.h"

#include "checker/graph.h"
#include "checker/reference_fault.h"
#include "checker/report.h"
#include "checker/state.h"
#include "checker/streaming.h"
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

// The next listing lies past the contestant output's record on the
// streaming pass. The count is wrong by then (more than LISTINGS_MAX
// listings, at most that many wanted), so the verdict is the count's unless
// a later listing decides
// otherwise by what it alone shows: a read error, a number that is no edge,
// or a check of the edge it names that stops the run. Neither the cost nor
// the points touched can change it, and the cost total cannot overflow
// first: NT does, after 2^31 - 1 listings, each below 2^31.
bool past_the_record() { return state.listing_stops != nullptr && state.NT == LISTINGS_MAX; }

// The listings past the record, each as its number is read with no error;
// what they need of the state is held in registers meanwhile, and the
// count is handed back at the end.
class ListingsPastTheRecord {
public:
    // Where no edge line stops a listing, a listing in 1 .. NE needs no more
    // than its count: the in-place reading counts it by its digits alone.
    static constexpr bool COUNTS_BY_RANGE = true;

    ListingsPastTheRecord()
        : NE_(state.NE),
          stops_(state.listing_stops),
          NT_(state.NT),
          no_edge_stops_(state.any_listing_stops ? 0 : static_cast<std::uint32_t>(NE_)) {}
    ListingsPastTheRecord(const ListingsPastTheRecord&) = delete;
    ListingsPastTheRecord& operator=(const ListingsPastTheRecord&) = delete;
    ~ListingsPastTheRecord() { state.NT = NT_; }

    [[gnu::always_inline]] bool counted(std::uint64_t digits, int n) {
        if (!no_edge_stops_.holds(digits, n) || NT_ == INT32_MAX) return false;
        ++NT_;
        return true;
    }

    [[gnu::always_inline]] void operator()(std::int32_t K) {
        if (K <= 0 || K > NE_) REP(rejection(VerdictKind::invalid_edge, verdict_number(K)));
        if (__builtin_add_overflow(NT_, 1, &NT_)) textio::stop_overflow();
        if (listing_stops(stops_, K)) textio::stop_range();
    }

private:
    const std::int32_t NE_;
    const std::uint8_t* const stops_;
    std::int32_t NT_;
    const textio::DecimalRange no_edge_stops_;
};

// One listing that is not plain, or the end of the list: false at the end.
bool read_listing_past_the_record(ListingsPastTheRecord& judge) {
    if (textio::at_end_of_data(state.F1)) return false;
    const std::int32_t K = textio::read_signed(state.F1);
    if (textio::take_io_error() != 0) REP(rejection(VerdictKind::read_error));
    judge(K);
    return true;
}

// The listings past the record, to the end of the list: the record's calls
// are all used, so the calls go to the file, the plain numbers in place.
void read_listings_past_the_record_by_steps(std::int32_t first) {
    ListingsPastTheRecord judge;
    judge(first);
    do textio::read_plain_numbers(state.F1, judge);
    while (read_listing_past_the_record(judge));
}

#if MSTCHECK_SSE2_LINES
[[MSTCHECK_SSE2_TARGET]] void read_listings_past_the_record_sse2(std::int32_t first) {
    ListingsPastTheRecord judge;
    judge(first);
    do textio::read_plain_numbers_sse2(state.F1, judge);
    while (read_listing_past_the_record(judge));
}
#endif

// FIRST, read with no error, and every listing after it.
void read_listings_past_the_record(std::int32_t first) {
#if MSTCHECK_SSE2_LINES
    if (textio::fast::sse2::usable()) return read_listings_past_the_record_sse2(first);
#endif
    read_listings_past_the_record_by_steps(first);
}

void read_listed_edges() {
    state.NT = 0;
    state.W = 0;
    while (!state.output_calls.at_end_of_data(state.F1)) {
        const std::int32_t K = state.output_calls.read_signed(state.F1);
        if (textio::take_io_error() != 0) REP(rejection(VerdictKind::read_error));
        if (past_the_record()) {
            read_listings_past_the_record(K);
            break;
        }
        if (K <= 0 || K > state.NE) REP(rejection(VerdictKind::invalid_edge, verdict_number(K)));
        if (state.NT < LISTINGS_MAX) state.listed[state.NT] = K;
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
