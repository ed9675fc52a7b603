#include "checker/graph.h"

#include "checker/report.h"
#include "textio/runtime.h"

namespace checker {

EDGE* E = nullptr;
std::int32_t E_LAST = 0;
std::int32_t NV = 0;
std::int32_t NE = 0;
std::uint64_t W0 = 0;
std::int32_t K = 0;
std::int32_t NT = 0;

namespace {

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
    E_LAST = table_last(NE);
    E = static_cast<EDGE*>(textio::take_table((static_cast<std::size_t>(E_LAST) + 1) * sizeof(EDGE)));
    if (E == nullptr) textio::stop_out_of_memory();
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
// change E as far as the compiler knows. Returns the line index where the
// reading ended: LAST + 1 after every line, else the line that left only
// zeros.
std::int32_t read_edge_lines(EDGE* const table, const std::int32_t last) {
    textio::LineOfThreeReader lines(F0);
    std::int32_t k = 1;
    while (k <= last && !store_edge_line(table, k, lines.next(), lines)) ++k;
    return k;
}

#if MSTCHECK_SSE2_LINES
// The same loop by the SSE2 step. Only code built for SSE2 can inline that
// step, so the loop has this copy of its own.
[[MSTCHECK_SSE2_TARGET]] std::int32_t read_edge_lines_sse2(EDGE* const table, const std::int32_t last) {
    textio::LineOfThreeReader lines(F0);
    std::int32_t k = 1;
    while (k <= last && !store_edge_line(table, k, lines.next_sse2(), lines)) ++k;
    return k;
}
#endif

void read_edges() {
#if MSTCHECK_SSE2_LINES
    // One test a run: CPUID on the 32-bit build, none on x86-64, where SSE2
    // is always there (and the SSE2 step the faster one too).
    if (textio::fast::ENABLED && textio::fast::sse2::usable())
        K = read_edge_lines_sse2(E, NE);
    else
#endif
        K = read_edge_lines(E, NE);
    // Here with NE above NE_MAX only when reading ended on only zeros left:
    // line NE_MAX + 1 would still have stopped the run.
    if (NE > NE_MAX) textio::stop_range();
}

void add_reference_costs() {
    W0 = 0;
    std::int32_t count = 0;
    if (__builtin_sub_overflow(NV, 1, &count)) textio::stop_overflow();
    for (NT = 1; NT <= count; ++NT) {
        K = textio::read_signed(F2);
        if (K < 0 || K > NE_MAX) textio::stop_range();
        const std::int32_t cost = edge(K).W;
        if (cost < 0) textio::stop_range();
        if (__builtin_add_overflow(W0, static_cast<std::uint64_t>(cost), &W0)) textio::stop_overflow();
        // From here on every number reads as 0, naming entry 0 of cost 0: the
        // total can no longer change, nor can any check fail.
        if (textio::reads_only_zeros(F2)) break;
    }
}

}  // namespace

void read_task() {
    const TaskSize size = read_task_size(F0);
    NV = size.nv;
    NE = size.ne;
    take_edge_table();
    read_edges();
    textio::close(F0);
    add_reference_costs();
    textio::close(F2);
}

}  // namespace checker
