// The stop for a reference answer that the cost verdict cannot be judged
// against: the jury's mistake, never the contestant's wrong answer.
//
//   EReferenceError : Reference answer is no spanning tree: ...
//   EReferenceError : Reference answer is no minimum spanning tree: ...
#pragma once

#include <cstdint>

#include "checker/reference_tree.h"

namespace checker {

inline constexpr char REFERENCE_KIND[] = "EReferenceError";

struct CostsJudged {
    std::int32_t nv;
    std::int32_t ne;
    std::uint64_t listed;     // W
    std::uint64_t reference;  // W0
};

// FINDING, not none, as line 2 of the diagnostic says it.
[[noreturn]] void stop_reference_fault(const ReferenceFinding& finding, const CostsJudged& costs);

}  // namespace checker
