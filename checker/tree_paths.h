// The heaviest edge on the path between two points of a spanning tree, for
// the facts behind a cost verdict that mstjury explain and the adapters give
// the jury: an edge of the task that is lighter than the heaviest edge on the
// tree's path between its end points replaces that edge, and the tree stays
// a spanning tree at a lower cost. The tree is rooted at point 1, and each
// point keeps its ancestors 2^j levels up with the heaviest edge on the way
// (binary lifting): a question takes 2 log2(NV) steps, and the memory is
// fixed, about half a megabyte, whatever the task.
#pragma once

#include <cstdint>

#include "checker/task.h"

namespace checker {

// An edge on a path: the heavier of two is the one of higher cost, and of
// equal costs the one of the smaller number.
struct PathEdge {
    std::int32_t w = -1;  // -1: no edge
    std::int32_t k = 0;
};

constexpr bool heavier(const PathEdge& x, const PathEdge& y) { return x.w > y.w || (x.w == y.w && x.k < y.k); }
constexpr const PathEdge& heavier_of(const PathEdge& x, const PathEdge& y) { return heavier(y, x) ? y : x; }

class TreePaths {
public:
    // A spanning tree of points 1 .. NV (NV in 1 .. NV_MAX): its NV - 1 edge
    // numbers, each edge EDGE_OF(K) with both end points in 1 .. NV and a
    // cost that is not negative.
    template <class EdgeOf>
    void build(std::int32_t nv, const std::int32_t* edges, EdgeOf edge_of) {
        for (std::int32_t p = 0; p <= nv; ++p) first_[p] = NONE;
        for (std::int32_t i = 0; i < nv - 1; ++i) {
            const EDGE e = edge_of(edges[i]);
            link(2 * i, e.A, e.B, edges[i], e.W);
            link(2 * i + 1, e.B, e.A, edges[i], e.W);
        }
        // Breadth first from point 1: each point's parent comes before it.
        std::int32_t order_size = 0;
        order_[order_size++] = 1;
        depth_[1] = 0;
        up_[0][1] = 1;
        step_[0][1] = PathEdge{};
        for (std::int32_t p = 2; p <= nv; ++p) depth_[p] = UNSEEN;
        for (std::int32_t i = 0; i < order_size; ++i) {
            const std::uint16_t p = order_[i];
            for (std::int32_t l = first_[p]; l != NONE; l = next_[l]) {
                const std::uint16_t q = to_[l];
                if (depth_[q] != UNSEEN) continue;
                depth_[q] = static_cast<std::uint16_t>(depth_[p] + 1);
                up_[0][q] = p;
                step_[0][q] = along_[l];
                order_[order_size++] = q;
            }
        }
        for (std::int32_t j = 1; j < LEVELS; ++j) {
            for (std::int32_t i = 0; i < order_size; ++i) {
                const std::uint16_t p = order_[i];
                const std::uint16_t half = up_[j - 1][p];
                up_[j][p] = up_[j - 1][half];
                step_[j][p] = heavier_of(step_[j - 1][p], step_[j - 1][half]);
            }
        }
    }

    // The heaviest edge on the path between points A and B, 1 .. NV; none
    // when A is B.
    PathEdge heaviest(std::uint16_t a, std::uint16_t b) const {
        PathEdge most;
        if (depth_[a] < depth_[b]) {
            const std::uint16_t t = a;
            a = b;
            b = t;
        }
        for (std::int32_t j = LEVELS - 1; j >= 0; --j) {
            if (depth_[a] - (1 << j) >= depth_[b]) {
                most = heavier_of(most, step_[j][a]);
                a = up_[j][a];
            }
        }
        if (a == b) return most;
        for (std::int32_t j = LEVELS - 1; j >= 0; --j) {
            if (up_[j][a] != up_[j][b]) {
                most = heavier_of(heavier_of(most, step_[j][a]), step_[j][b]);
                a = up_[j][a];
                b = up_[j][b];
            }
        }
        return heavier_of(heavier_of(most, step_[0][a]), step_[0][b]);
    }

private:
    // 2^12 = NV_MAX levels cover the deepest point, at depth NV_MAX - 1.
    static constexpr std::int32_t LEVELS = 12;
    static constexpr std::int32_t NONE = -1;
    static constexpr std::uint16_t UNSEEN = 0xFFFF;

    void link(std::int32_t l, std::uint16_t from, std::uint16_t to, std::int32_t k, std::int32_t w) {
        to_[l] = to;
        along_[l] = PathEdge{w, k};
        next_[l] = first_[from];
        first_[from] = l;
    }

    // The tree's edges, each in both directions: the links out of each point.
    std::int32_t first_[NV_MAX + 1];
    std::int32_t next_[2 * NV_MAX];
    std::uint16_t to_[2 * NV_MAX];
    PathEdge along_[2 * NV_MAX];
    std::uint16_t order_[NV_MAX];
    std::uint16_t depth_[NV_MAX + 1];
    std::uint16_t up_[LEVELS][NV_MAX + 1];
    PathEdge step_[LEVELS][NV_MAX + 1];
};

}  // namespace checker
