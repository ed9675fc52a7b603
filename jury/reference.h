// The reference answer as the checker reads it: NV - 1 plain signed reads,
// each an edge number whose cost goes into the reference cost W0.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jury/findings.h"
#include "jury/source.h"
#include "jury/spanning_tree.h"
#include "jury/task_input.h"

namespace jury {

struct ReferenceNumber {
    std::int32_t edge;
    bool malformed;
    Place at;
    std::string token;  // a malformed one as shown
};

// How many numbers the checker reads, or -1 when NV is unreadable (then all
// are read, to be judged on their own).
std::int64_t reference_count(const Header& h);

// Up to COUNT numbers, ending early where the data does, and what follows
// the last read of the checker (text it never reads, a byte 26 that hides
// bytes from it) noted. Of a count above NV_MAX - 1 (NV unreadable or above
// 4096, so that the checker stops on every run) only the first NV_MAX are
// read and judged: what is kept stays bounded whatever the file holds.
std::vector<ReferenceNumber> read_reference(Source& s, std::int64_t count, Findings& findings);

// The edges that the reference names, and their lines as the task input
// gives them.
class NamedEdges {
public:
    NamedEdges() = default;
    explicit NamedEdges(const std::vector<ReferenceNumber>& numbers);

    bool names(std::int32_t k) const { return !named_.empty() && named_[static_cast<std::size_t>(k)]; }
    void record(std::int32_t k, const EdgeLine& line) { lines_[k] = line; }
    // Null for an edge that the task input does not hold.
    const EdgeLine* line(std::int32_t k) const;

private:
    std::vector<bool> named_;  // by edge number, 0 .. NE_MAX
    std::map<std::int32_t, EdgeLine> lines_;
};

struct ReferenceCost {
    std::uint64_t w0 = 0;
    bool known = false;  // false when the checker stops while adding it up
};

// Notes what is wrong with the reference: each number, the count, whether
// it joins the points, its cost against TREE's. HELD: the edge lines that the
// task input holds.
ReferenceCost judge_reference(Findings& findings, const Header& h, const std::vector<ReferenceNumber>& numbers,
                              const NamedEdges& named, std::int32_t held, const SpanningTree& tree);

}  // namespace jury
