#include "checker/graph.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "checker/edge_lines.h"
#include "checker/state.h"
#include "textio/runtime.h"

namespace checker {

namespace {

EDGE kept_edge(std::int32_t k) {
    const std::int32_t* const first = state.kept_numbers;
    const std::int32_t* const end = first + state.kept_count;
    const std::int32_t* const at = std::lower_bound(first, end, k);
    return at != end && *at == k ? state.kept_edges[at - first] : EDGE{};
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
// change E as far as the compiler knows. Each loop is a function of its own:
// inlined with its twin into read_edge_table, it ran 3% slower (bench/run).
[[gnu::noinline]] void read_edge_lines(EDGE* const table, const std::int32_t last) {
    textio::LineOfThreeReader lines(state.F0);
    std::int32_t k = 1;
    while (k <= last && !store_edge_line(table, k, lines.next(), lines)) ++k;
}

#if MSTCHECK_SSE2_LINES
// The same loop by the SSE2 step. Only code built for SSE2 can inline that
// step, so the loop has this copy of its own.
[[gnu::noinline, MSTCHECK_SSE2_TARGET]] void read_edge_lines_sse2(EDGE* const table, const std::int32_t last) {
    textio::LineOfThreeReader lines(state.F0);
    std::int32_t k = 1;
    while (k <= last && !store_edge_line(table, k, lines.next_sse2(), lines)) ++k;
}
#endif

}  // namespace

void read_edge_table() {
    take_edge_table();
#if MSTCHECK_SSE2_LINES
    if (sse2_lines())
        read_edge_lines_sse2(state.E, state.NE);
    else
#endif
        read_edge_lines(state.E, state.NE);
    // Here with NE above NE_MAX only when reading ended on only zeros left:
    // line NE_MAX + 1 would still have stopped the run.
    check_index(state.NE);
}

EDGE edge(std::int32_t k) {
    if (state.E != nullptr) return k <= state.E_LAST ? state.E[k] : EDGE{};
    return kept_edge(k);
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

}  // namespace checker
