#include "checker/graph.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "checker/state.h"
#include "checker/verify.h"
#include "textio/runtime.h"

namespace checker {

namespace {

EDGE kept_edge(std::int32_t k) {
    const std::int32_t* const first = state.kept_numbers;
    const std::int32_t* const end = first + state.kept_count;
    const std::int32_t* const at = std::lower_bound(first, end, k);
    return at != end && *at == k ? state.kept_edges[at - first] : EDGE{};
}

// Each number once, in the order of the edge lines.
void sort_kept_lines() {
    std::int32_t* const numbers = state.kept_numbers;
    std::sort(numbers, numbers + state.kept_count);
    state.kept_count = static_cast<std::int32_t>(std::unique(numbers, numbers + state.kept_count) - numbers);
    numbers[state.kept_count] = INT32_MAX;
    std::fill(state.kept_edges, state.kept_edges + state.kept_count, EDGE{});
}

// Inlined into the loop: a call per edge line would cost the line its
// numbers, passed through memory.
[[gnu::always_inline]] inline void store_edge(EDGE* table, std::int32_t k, const textio::LineOfThree& line) {
    if (k > NE_MAX) textio::stop_range();
    if (!end_point_fits(line.a) || !end_point_fits(line.b)) textio::stop_range();
    table[k] = {line.c, static_cast<std::uint16_t>(line.a), static_cast<std::uint16_t>(line.b)};
}

// Taken only now that NE is known, so that a small task runs under a tight
// memory limit; fresh pages are zero, which every entry not written must be.
// Entries 1 .. E_LAST are about to be written, every one of them unless a
// stop ends the run first.
void take_edge_table() {
    state.E_LAST = table_last(state.NE);
    state.E = static_cast<EDGE*>(textio::take_table((static_cast<std::size_t>(state.E_LAST) + 1) * sizeof(EDGE)));
    if (state.E == nullptr) textio::stop_out_of_memory();
}

// Edge line K into the table; true when it leaves only zeros to read. Past
// the end of the data every line reads as 0 0 0, so the lines after it would
// store zeros over entries that are zero already, then meet the same range
// stop at NE_MAX + 1: reading ends there instead, and spares millions of
// reads.
[[gnu::always_inline]] inline bool store_edge_line(EDGE* table, std::int32_t k, const textio::LineOfThree& line,
                                                   textio::LineOfThreeReader& lines) {
    store_edge(table, k, line);
    return lines.only_zeros_left();
}

// The edge lines 1 .. LAST of F0; the reader and the line index live in
// registers. E comes as TABLE, in a register too: the reader's calls could
// change E as far as the compiler knows.
void read_edge_lines(EDGE* const table, const std::int32_t last) {
    textio::LineOfThreeReader lines(state.F0);
    std::int32_t k = 1;
    while (k <= last && !store_edge_line(table, k, lines.next(), lines)) ++k;
}

#if MSTCHECK_SSE2_LINES
// The same loop by the SSE2 step. Only code built for SSE2 can inline that
// step, so the loop has this copy of its own.
[[MSTCHECK_SSE2_TARGET]] void read_edge_lines_sse2(EDGE* const table, const std::int32_t last) {
    textio::LineOfThreeReader lines(state.F0);
    std::int32_t k = 1;
    while (k <= last && !store_edge_line(table, k, lines.next_sse2(), lines)) ++k;
}
#endif

#if MSTCHECK_SSE2_LINES
// The 32-bit build passes over the usual lines one at a time: with half the
// registers, and each word of a block's bits in two of them, the SSE2 block
// step is slower there than the per-line step (bench/run, under wine).
#if defined(__x86_64__)
using SSE2_BLOCKS = textio::fast::sse2::Blocks;
#else
using SSE2_BLOCKS = void;
#endif
#endif

// One test a run: CPUID on the 32-bit build, none on x86-64, where SSE2 is
// always there (and the SSE2 steps the faster ones too).
bool sse2_lines() {
#if MSTCHECK_SSE2_LINES
    return textio::fast::ENABLED && textio::fast::sse2::usable();
#else
    return false;
#endif
}

void read_edges() {
#if MSTCHECK_SSE2_LINES
    if (sse2_lines())
        read_edge_lines_sse2(state.E, state.NE);
    else
#endif
        read_edge_lines(state.E, state.NE);
    // Here with NE above NE_MAX only when reading ended on only zeros left:
    // line NE_MAX + 1 would still have stopped the run.
    if (state.NE > NE_MAX) textio::stop_range();
}

// The table pass's checks of a line it has read, in their order: its index,
// then its end points. A line passed over for its usual form needs only the
// first, since its form says that its end points fit.
[[gnu::always_inline]] inline void check_line(std::int32_t k, const textio::LineOfThree& line) {
    if (k > NE_MAX) textio::stop_range();
    if (!end_point_fits(line.a) || !end_point_fits(line.b)) textio::stop_range();
}

[[gnu::always_inline]] inline void keep_edge(EDGE*& entry, const textio::LineOfThree& line) {
    *entry++ = {line.c, static_cast<std::uint16_t>(line.a), static_cast<std::uint16_t>(line.b)};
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
            if (k > NE_MAX) textio::stop_range();
            continue;
        } else {
            check_line(k, lines.next());
        }
        if (lines.only_zeros_left()) break;
    }
}

#if MSTCHECK_SSE2_LINES
// The most lines from K on that a run of blocks may pass over: those before
// the next kept one, up to the last, and none above NE_MAX, where the
// per-line step meets the stop.
[[gnu::always_inline]] inline std::int32_t block_room(std::int32_t k, std::int32_t next_kept, std::int32_t last) {
    return std::min(next_kept, std::min(last, NE_MAX) + 1) - k;
}

// When the next run of blocks is tried. One that passes over nothing (the
// line at hand is of no usual form that ends in a LF) costs a block's
// check; so each one in a row waits twice as many lines for the next, up
// to MOST, and a task of CR LF lines pays for a block only every MOST
// lines. A run that passed over lines tries again at once.
class BlockPause {
public:
    [[gnu::always_inline]] bool over() {
        if (wait_ == 0) return true;
        --wait_;
        return false;
    }
    [[gnu::always_inline]] void after(std::int32_t passed) {
        length_ = passed != 0 ? 0 : length_ == 0 ? 1 : std::min(2 * length_, MOST);
        wait_ = length_;
    }

private:
    static constexpr std::int32_t MOST = 64;
    std::int32_t wait_ = 0;
    std::int32_t length_ = 0;
};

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
            if (k > NE_MAX) textio::stop_range();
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
            if (k > NE_MAX) textio::stop_range();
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
                if (k > NE_MAX) textio::stop_range();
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

void stream_edges(bool marked) {
    state.E = nullptr;
    state.E_LAST = 0;
    sort_kept_lines();
    if (marked) take_listing_stops();
#if MSTCHECK_AVX2_BLOCKS
    if (textio::fast::ENABLED && textio::fast::avx2::usable()) {
        if (marked)
            stream_and_mark_edge_lines_sse2<textio::fast::avx2::Blocks>(state.NE);
        else
            stream_edge_lines_sse2<textio::fast::avx2::Blocks>(state.NE);
    } else
#endif
#if MSTCHECK_SSE2_LINES
    if (sse2_lines()) {
        if (marked)
            stream_and_mark_edge_lines_sse2<SSE2_BLOCKS>(state.NE);
        else
            stream_edge_lines_sse2<SSE2_BLOCKS>(state.NE);
    } else
#endif
    {
        if (marked)
            stream_and_mark_edge_lines(state.NE);
        else
            stream_edge_lines(state.NE);
    }
    if (state.NE > NE_MAX) textio::stop_range();
}

void add_reference_costs() {
    state.W0 = 0;
    std::int32_t count = 0;
    if (__builtin_sub_overflow(state.NV, 1, &count)) textio::stop_overflow();
    std::fill(std::begin(state.reference_numbers), std::end(state.reference_numbers), 0);
    for (std::int32_t read = 1; read <= count; ++read) {
        const std::int32_t K = state.reference_calls.read_signed(state.F2);
        if (K < 0 || K > NE_MAX) textio::stop_range();
        // More than NV_MAX - 1 numbers are read only where the points' own
        // check will stop the run.
        if (read <= NV_MAX - 1) state.reference_numbers[read - 1] = K;
        const std::int32_t cost = edge(K).W;
        if (cost < 0) textio::stop_range();
        if (__builtin_add_overflow(state.W0, static_cast<std::uint64_t>(cost), &state.W0)) textio::stop_overflow();
        // From here on every number reads as 0, naming entry 0 of cost 0: the
        // total can no longer change, nor can any check fail.
        if (state.reference_calls.reads_only_zeros(state.F2)) break;
    }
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

}  // namespace

EDGE edge(std::int32_t k) {
    if (state.E != nullptr) return k <= state.E_LAST ? state.E[k] : EDGE{};
    return kept_edge(k);
}

void keep_line(std::int32_t k) {
    // Any other entry is zero whatever the lines hold.
    if (k >= 1 && k <= state.NE && k <= NE_MAX) state.kept_numbers[state.kept_count++] = k;
}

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
        const bool output_reached = read_reference_ahead();
        // The pending error goes back to where it arose: the calls handed
        // back in their turn set it again.
        textio::take_io_error();
        if (output_reached) {
            marked = !read_listings_ahead();
            textio::take_io_error();
        }
    }
    if (streamed) {
        stream_edges(marked);
    } else {
        take_edge_table();
        read_edges();
    }
    textio::close(state.F0);
    add_reference_costs();
    textio::close(state.F2);
}

}  // namespace checker
