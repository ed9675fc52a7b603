#include "checker/graph.h"

#include "checker/driver.h"
#include "textio/fatal.h"
#include "textio/platform.h"

namespace checker {

EDGE E[NE_MAX + 1];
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
    E[k] = {line.c, static_cast<std::uint16_t>(line.a), static_cast<std::uint16_t>(line.b), k};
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
        // the loop would store exactly these entries, then meet the same
        // range stop at NE_MAX + 1; doing it at once spares millions of reads.
        // Only a line that the in-place run left can be the first one past
        // the end.
        if (textio::reads_only_zeros(F0)) {
            while (k < last) {
                if (k == NE_MAX) textio::stop_range();
                ++k;
                E[k] = {0, 0, 0, k};
            }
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
        if (E[K].W < 0) textio::stop_range();
        if (__builtin_add_overflow(W0, static_cast<std::uint64_t>(E[K].W), &W0)) textio::stop_overflow();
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
    // Entries 1 .. NE (at most NE_MAX) are about to be written, every one of
    // them unless a stop ends the run first.
    if (NE > 0) platform::back_table_ahead(&E[1], static_cast<std::size_t>(NE < NE_MAX ? NE : NE_MAX) * sizeof(EDGE));
    read_edges();
    textio::close(F0);
    add_reference_costs();
    textio::close(F2);
}

}  // namespace checker
