// Minimum spanning trees over points 1 .. NV by Kruskal's algorithm. Edges
// compare by cost, then by edge number, so the tree is unique: the same on
// every run. They come in the order of their numbers, so a sort by cost that
// keeps the order of equal costs (a radix sort) gives that order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace jury {

struct SpanningTree {
    std::vector<std::int32_t> edges;  // ascending
    std::uint64_t cost = 0;
    std::vector<std::int32_t> unjoined;  // points that no chain of edges joins to point 1, ascending
};

class TreeEdges {
public:
    // No tree for 0 points. ROOM: how many edges may come, to take the
    // memory once.
    TreeEdges(std::int32_t points, std::int32_t room);

    // Edges in ascending numbers; A and B in 1 .. points, A != B, COST not
    // negative.
    void add(std::int32_t edge, std::uint32_t a, std::uint32_t b, std::int32_t cost) {
        keys_[count_++] = (static_cast<std::uint64_t>(cost) << 32) | static_cast<std::uint32_t>(edge);
        ++top_counts_[static_cast<std::uint32_t>(cost) >> LOW_BITS];
        ends_[static_cast<std::size_t>(edge)] = (a << 16) | b;
    }

    // Uses up the edges.
    SpanningTree minimum_spanning_tree();

    // Cost bits below the digit that buckets the edges as they come.
    static constexpr int LOW_BITS = 20;

private:
    std::int32_t points_;
    // Taken once for ROOM edges and not zeroed: only what add writes is read.
    std::unique_ptr<std::uint64_t[]> keys_;  // cost << 32 | edge
    std::size_t count_ = 0;
    std::unique_ptr<std::uint32_t[]> ends_;  // by edge number: A << 16 | B
    std::array<std::uint32_t, (1u << (31 - LOW_BITS))> top_counts_{};
};

// The points of 1 .. POINTS that the edges between ENDS do not join to point
// 1, ascending; end points outside 1 .. POINTS join nothing.
std::vector<std::int32_t> points_not_joined(std::int32_t points,
                                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ends);

}  // namespace jury
