#include "checker/graph.h"

#include "checker/driver.h"
#include "textio/fatal.h"
#include "textio/platform.h"

namespace checker {

EDGE* E = nullptr;
std::int32_t E_LAST = 0;
std::int32_t NV = 0;
std::int32_t NE = 0;
std::uint64_t W0 = 0;
std::int32_t K = 0;
std::int32_t NT = 0;

namespace {

// Inlined into both places of the loop: a call per edge line would cost the
// line its numbers, passed through memory.
[[gnu::always_inline]] inline void store_edge(std::int32_t k, const textio::LineOfThree& line) {
    if (k > NE_MAX) textio::stop_range();
    if (line.a > END_POINT_MAX || line.b > END_POINT_MAX) textio::stop_range();
    E[k] = {line.c, static_cast<std::uint16_t>(line.a), static_cast<std::uint16_t>(line.b)};
}

// Taken only now that NE is known, so that a small task runs under a tight
// memory limit; fresh pages are zero, which every entry not written must be.
void take_edge_table() {
    E_LAST = NE < 0 ? 0 : NE < NE_MAX ? NE : NE_MAX;
    const std::size_t bytes = (static_cast<std::size_t>(E_LAST) + 1) * sizeof(EDGE);
    E = static_cast<EDGE*>(platform::zeroed_memory(bytes));
    if (E == nullptr) textio::stop_out_of_memory();
    // Entries 1 .. E_LAST are about to be written, every one of them unless
    // a stop ends the run first.
    if (E_LAST > 0) platform::back_table_ahead(&E[1], static_cast<std::size_t>(E_LAST) * sizeof(EDGE));
}

void read_edges() {
    const std::int32_t last = NE;
    // The line index lives in a register while reading; K takes its value
    // when the reading ends, and nothing looks at K in between.
    std::int32_t k = 1;
    while (k <= last) {
        textio::read_plain_lines_of_three(F0, [&k, last](const textio::LineOfThree& line) {
            store_edge(k, line);
            return ++k <= last;
        });
        if (k > last) break;
        store_edge(k, textio::read_line_of_three(F0));
        // Past the end of the data every line reads as 0 0 0, so the rest of
        // the loop would store zeros over entries that are zero already, then
        // meet the same range stop at NE_MAX + 1; going there at once spares
        // millions of reads. Only a line that the in-place run left can be
        // the first one past the end.
        if (textio::reads_only_zeros(F0)) {
            if (last > NE_MAX) textio::stop_range();
            k = last;
        }
        ++k;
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
    NV = textio::read_signed(F0);
    NE = textio::read_signed(F0);
    textio::skip_line(F0);
    take_edge_table();
    read_edges();
    textio::close(F0);
    add_reference_costs();
    textio::close(F2);
}

}  // namespace checker
