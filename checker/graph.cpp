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

void read_edges() {
    const std::int32_t last = NE;
    textio::LineOfThreeReader lines(F0);
    // E in a register: the reader's calls could change it as far as the
    // compiler knows.
    EDGE* const table = E;
    // The line index lives in a register while reading; K takes its value
    // when the reading ends, and nothing looks at K in between.
    std::int32_t k = 1;
    for (; k <= last; ++k) {
        store_edge(table, k, lines.next());
        // Past the end of the data every line reads as 0 0 0, so the rest of
        // the loop would store zeros over entries that are zero already, then
        // meet the same range stop at NE_MAX + 1; going there at once spares
        // millions of reads.
        if (lines.only_zeros_left()) {
            if (last > NE_MAX) textio::stop_range();
            k = last;
        }
    }
    K = k;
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
