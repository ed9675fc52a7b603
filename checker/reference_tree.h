// Whether the jury's reference answer is a spanning tree of the task, and
// whether a listing that joins every point costs less than it. The cost
// verdict is fair only against a reference that passes both: a correct
// contestant must not pay for the jury's mistake, so the checker stops
// instead, and mstjury validate asks the same of every test.
#pragma once

#include <cstdint>

#include "checker/task.h"

namespace checker {

// Which points edges join: a union-find over every point number 1 .. NV_MAX
// that a judged edge may name, so that a path through a point above NV
// counts too. The smaller number leads its group, which keeps every chain
// short enough for halving and the table free of any other state.
class PointGroups {
public:
    void clear() {
        for (std::int32_t p = 0; p <= NV_MAX; ++p) joined_to_[p] = static_cast<std::uint16_t>(p);
    }
    // A and B in 1 .. NV_MAX.
    void join(std::uint16_t a, std::uint16_t b) {
        const std::uint16_t ga = group_of(a);
        const std::uint16_t gb = group_of(b);
        if (ga < gb)
            joined_to_[gb] = ga;
        else
            joined_to_[ga] = gb;
    }
    // The smallest point 2 .. NV that is not joined to point 1; 0 when
    // there is none.
    std::int32_t first_apart(std::int32_t nv) {
        const std::uint16_t first = group_of(1);
        for (std::int32_t p = 2; p <= nv; ++p) {
            if (group_of(static_cast<std::uint16_t>(p)) != first) return p;
        }
        return 0;
    }

private:
    std::uint16_t group_of(std::uint16_t p) {
        while (joined_to_[p] != p) {
            joined_to_[p] = joined_to_[joined_to_[p]];
            p = joined_to_[p];
        }
        return p;
    }

    std::uint16_t joined_to_[NV_MAX + 1];
};

enum class ReferenceFault : std::uint8_t {
    none,
    no_edge,          // a number outside 1 .. NE, 0 where the file ends early
    end_point_apart,  // an edge with an end point outside 1 .. NV
    points_apart,     // its edges leave a point apart from point 1
    costs_more,       // a listing that joins every point costs less
};

struct ReferenceFinding {
    ReferenceFault fault = ReferenceFault::none;
    std::int32_t number = 0;  // which of the reference's numbers, from 1
    std::int32_t edge = 0;    // the number it holds
    EDGE line = {};           // that edge
    std::int32_t point = 0;   // the point left apart
};

// NUMBERS, NV - 1 of them for NV in 2 .. NV_MAX, against the task of NV
// points and NE edges, whose edge K is EDGE_OF(K) for K in 1 .. NE. A
// spanning tree names NV - 1 edges that join NV points: none can repeat or
// close a cycle, so the test needs no more than the groups.
template <class EdgeOf>
ReferenceFinding spanning_tree_fault(std::int32_t nv, std::int32_t ne, const std::int32_t* numbers, EdgeOf edge_of,
                                     PointGroups& groups) {
    groups.clear();
    for (std::int32_t i = 0; i < nv - 1; ++i) {
        const std::int32_t k = numbers[i];
        if (k < 1 || k > ne) return {ReferenceFault::no_edge, i + 1, k, {}, 0};
        const EDGE e = edge_of(k);
        const auto inside = [nv](std::uint32_t p) { return p >= 1 && p <= static_cast<std::uint32_t>(nv); };
        if (!inside(e.A) || !inside(e.B)) return {ReferenceFault::end_point_apart, i + 1, k, e, 0};
        groups.join(e.A, e.B);
    }
    const std::int32_t apart = groups.first_apart(nv);
    if (apart != 0) return {ReferenceFault::points_apart, 0, 0, {}, apart};
    return {};
}

}  // namespace checker
