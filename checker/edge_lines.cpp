/*
 * Tells read_edge_table which edge-line loop to run.
 */
#include "checker/edge_lines.h"

namespace checker {

bool sse2_lines() {
#if MSTCHECK_SSE2_LINES
    // With ENABLED false, usable() is not called.
    return textio::fast::ENABLED && textio::fast::sse2::usable();
#else
    return false;
#endif
}

}  // namespace checker
