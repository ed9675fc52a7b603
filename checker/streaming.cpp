#include "checker/streaming.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "checker/edge_lines.h"
#include "checker/graph.h"
#include "checker/state.h"
#include "textio/runtime.h"

namespace checker {

namespace {

// Any other entry is zero whatever the lines hold: nothing to keep.
void keep_line(std::int32_t k) {
    if (k >= 1 && k <= state.NE && k <= NE_MAX) state.kept_numbers[state.kept_count++] = k;
}

// Each number once, in the order of the edge lines.
void sort_kept_lines() {
    std::int32_t* const numbers = state.kept_numbers;
    std::sort(numbers, numbers + state.kept_count);
    state.kept_count = static_cast<std::int32_t>(std::unique(numbers, numbers + state.kept_count) - numbers);
    numbers[state.kept_count] = INT32_MAX;
    std::fill(state.kept_edges, state.kept_edges + state.kept_count, EDGE{});
}

// The edge lines 1 .. NE of F0, of which only the kept ones are read in
// full; like read_edge_lines it ends early once only zeros are left. The
// next kept number stays above every line passed over, so its test is the
// only one between two usual lines.
void stream_edge_lines(const std::int32_t last) {
    textio::LineOfThreeReader lines(state.F0);
    const std::int32_t* next_kept = state.kept_numbers;
    EDGE* entry = state.kept_edges;
    for (std::int32_t k = 1; k <= last; ++k) {
        if (k == *next_kept) {
            const textio::LineOfThree line = lines.next();
            check_line(k, line);
            keep_edge(entry, line);
            ++next_kept;
        } else if (lines.pass_usual()) {
            check_index(k);
            continue;
        } else {
            check_line(k, lines.next());
        }
        if (lines.only_zeros_left()) break;
    }
}

#if MSTCHECK_SSE2_LINES
// The same loop by the SSE2 steps, in a copy of its own as above, with the
// usual lines between two kept ones passed over by BLOCKS, 64 bytes at a
// time, where they come in runs; BLOCKS void passes over each alone.
template <class Blocks>
[[MSTCHECK_SSE2_TARGET]] void stream_edge_lines_sse2(const std::int32_t last) {
    textio::LineOfThreeReader lines(state.F0);
    const std::int32_t* next_kept = state.kept_numbers;
    EDGE* entry = state.kept_edges;
    BlockPause pause;
    for (std::int32_t k = 1; k <= last; ++k) {
        if (k == *next_kept) {
            const textio::LineOfThree line = lines.next_sse2();
            check_line(k, line);
            keep_edge(entry, line);
            ++next_kept;
            if (lines.only_zeros_left()) break;
            continue;
        }
        if constexpr (!std::is_void_v<Blocks>) {
            if (pause.over()) {
                const std::int32_t passed = lines.pass_usual_blocks<Blocks>(block_room(k, *next_kept, last));
                pause.after(passed);
                if (passed != 0) {
                    k += passed - 1;
                    continue;
                }
            }
        }
        if (lines.pass_usual_sse2()) {
            check_index(k);
            continue;
        }
        check_line(k, lines.next_sse2());
        if (lines.only_zeros_left()) break;
    }
}
#endif

// Whether a listing of this line passes every check of a listing's own: a
// cost not negative, both end points in 1 .. NV_MAX.
[[gnu::always_inline]] inline bool passes_as_listed(const textio::LineOfThree& line) {
    return line.c >= 0 && line.a - 1u < std::uint32_t{NV_MAX} && line.b - 1u < std::uint32_t{NV_MAX};
}

// Bit K set: a listing of edge line K stops the run. Fresh memory is zero,
// and the few lines that stop it are the only stores.
[[gnu::always_inline]] inline void mark_stop(std::int32_t k) {
    state.listing_stops[k >> 3] |= static_cast<std::uint8_t>(1u << (k & 7));
    state.any_listing_stops = true;
}

// The lines after LAST_READ, which read as 0 0 0: a listing of any stops
// the run. Whole bytes at once, for a task that announces millions of lines
// and holds few; the bits past the last line are never asked for.
void mark_unread_lines(std::int32_t last_read) {
    const std::int32_t last = table_last(state.NE);
    std::int32_t k = last_read + 1;
    for (; k <= last && (k & 7) != 0; ++k) mark_stop(k);
    if (k > last) return;
    std::memset(state.listing_stops + (k >> 3), 0xFF, static_cast<std::size_t>((last >> 3) - (k >> 3) + 1));
    state.any_listing_stops = true;
}

// The edge lines as stream_edge_lines reads them, for an output that lists
// more than its record holds: each marked as well, a line passed over for
// its usual form (whose cost has no sign) by where its end points lie.
void stream_and_mark_edge_lines(const std::int32_t last) {
    textio::LineOfThreeReader lines(state.F0);
    const std::int32_t* next_kept = state.kept_numbers;
    EDGE* entry = state.kept_edges;
    std::int32_t k = 1;
    for (; k <= last; ++k) {
        textio::PointBound points{NV_MAX};
        if (k != *next_kept && lines.pass_usual(points)) {
            check_index(k);
            if (!points.within) [[unlikely]]
                mark_stop(k);
            continue;
        }
        const textio::LineOfThree line = lines.next();
        check_line(k, line);
        if (k == *next_kept) {
            keep_edge(entry, line);
            ++next_kept;
        }
        if (!passes_as_listed(line)) mark_stop(k);
        if (lines.only_zeros_left()) break;
    }
    mark_unread_lines(k);
}

#if MSTCHECK_SSE2_LINES
template <class Blocks>
[[MSTCHECK_SSE2_TARGET]] void stream_and_mark_edge_lines_sse2(const std::int32_t last) {
    textio::LineOfThreeReader lines(state.F0);
    const std::int32_t* next_kept = state.kept_numbers;
    EDGE* entry = state.kept_edges;
    BlockPause pause;
    std::int32_t k = 1;
    for (; k <= last; ++k) {
        textio::PointBound points{NV_MAX};
        if (k != *next_kept) {
            if constexpr (!std::is_void_v<Blocks>) {
                if (pause.over()) {
                    const std::int32_t passed =
                        lines.pass_usual_blocks<Blocks>(block_room(k, *next_kept, last), points);
                    pause.after(passed);
                    if (passed != 0) {
                        k += passed - 1;
                        continue;
                    }
                }
            }
            if (lines.pass_usual_sse2(points)) {
                check_index(k);
                if (!points.within) [[unlikely]]
                    mark_stop(k);
                continue;
            }
        }
        const textio::LineOfThree line = lines.next_sse2();
        check_line(k, line);
        if (k == *next_kept) {
            keep_edge(entry, line);
            ++next_kept;
        }
        if (!passes_as_listed(line)) mark_stop(k);
        if (lines.only_zeros_left()) break;
    }
    mark_unread_lines(k);
}
#endif

// A bit for each entry of E that a listing can name, taken once NE is known.
void take_listing_stops() {
    state.listing_stops_bytes = static_cast<std::size_t>(table_last(state.NE)) / 8 + 1;
    state.listing_stops = static_cast<std::uint8_t*>(textio::take_table(state.listing_stops_bytes));
    if (state.listing_stops == nullptr) textio::stop_out_of_memory();
}

// The edge lines by the fastest steps that the processor has.
void stream_edge_lines_by_steps(bool marked) {
#if MSTCHECK_AVX2_BLOCKS
    if (textio::fast::ENABLED && textio::fast::avx2::usable()) {
        if (marked) return stream_and_mark_edge_lines_sse2<textio::fast::avx2::Blocks>(state.NE);
        return stream_edge_lines_sse2<textio::fast::avx2::Blocks>(state.NE);
    }
#endif
#if MSTCHECK_SSE2_LINES
    if (sse2_lines()) {
        if (marked) return stream_and_mark_edge_lines_sse2<SSE2_BLOCKS>(state.NE);
        return stream_edge_lines_sse2<SSE2_BLOCKS>(state.NE);
    }
#endif
    if (marked) return stream_and_mark_edge_lines(state.NE);
    stream_edge_lines(state.NE);
}

void stream_edges(bool marked) {
    state.E = nullptr;
    state.E_LAST = 0;
    sort_kept_lines();
    if (marked) take_listing_stops();
    stream_edge_lines_by_steps(marked);
    // As on the table pass (graph.cpp), reading ended early on only zeros
    // left if NE is above NE_MAX.
    check_index(state.NE);
}

// One file's calls made ahead by LOOK, which ends at the first that leaves an
// error, as every later call would do nothing. The pending error goes back
// to where it arose: the calls handed back in their turn set it again, so
// here it is taken.
template <class Look>
bool look_ahead(Look look) {
    const bool result = look();
    textio::take_io_error();
    return result;
}

// The calls of add_reference_costs, made ahead with NV in 1 .. NV_MAX, each
// number kept as a line. They end where that loop may end: after a number
// that stops the run, or one whose read left an error, after which every
// later call does nothing. False then: the judging can never reach the
// contestant output, as either the run stops or the error stays pending
// until the verdict, which it turns into a fatal stop.
bool read_reference_ahead() {
    for (std::int32_t i = 1; i <= state.NV - 1; ++i) {
        const std::int32_t k = state.reference_calls.read_signed_ahead(state.F2);
        keep_line(k);
        if (textio::io_error != 0 || k < 0 || k > NE_MAX) return false;
        if (state.reference_calls.reads_only_zeros_ahead(state.F2)) return textio::io_error == 0;
    }
    return true;
}

// The calls of read_listed_edges up to the checks that need the edges: they
// end at a listing that gives a verdict (a read error, a number that is no
// edge), or at the end of the list; the listings in between are kept as
// lines. False when more than LISTINGS_MAX follow: the judging reads on from
// the end of the record, the number that the last end-of-data test found,
// and judges each later listing by the bits that the streaming pass marks.
bool read_listings_ahead() {
    for (std::int32_t listed = 0;; ++listed) {
        if (state.output_calls.at_end_of_data_ahead(state.F1)) return true;
        if (listed == LISTINGS_MAX) return false;
        const std::int32_t k = state.output_calls.read_signed_ahead(state.F1);
        if (textio::io_error != 0 || k <= 0 || k > state.NE) return true;
        keep_line(k);
    }
}

}  // namespace

// The streaming pass is exact where the judging, in its order, can be run
// over calls made ahead: the first line left no error (one pending makes
// every later read do nothing, and the table pass needs no more), and NV
// is 1 .. NV_MAX, so that the reference answer has at most NV_MAX - 1
// numbers to read and the contestant output can be judged at all. An output
// that lists more than its record holds is judged on the streaming pass as
// well: its count can no longer be right, so what is left to judge of each
// later listing is what the listing alone decides, read where the record
// ends (nothing is read twice, and a judge's pipe is judged the same way),
// and whether the edge it names passes a listing's checks, a bit per edge
// line.
void read_task() {
    const TaskSize size = read_task_size(state.F0);
    state.NV = size.nv;
    state.NE = size.ne;
    state.reference_calls.clear();
    state.output_calls.clear();
    state.kept_count = 0;
    const bool streamed = !state.table_pass_forced && textio::io_error == 0 && state.NV >= 1 && state.NV <= NV_MAX;
    bool marked = false;
    if (streamed) {
        if (look_ahead(read_reference_ahead)) marked = !look_ahead(read_listings_ahead);
        stream_edges(marked);
    } else {
        read_edge_table();
    }
    textio::close(state.F0);
    add_reference_costs();
    textio::close(state.F2);
}

}  // namespace checker
