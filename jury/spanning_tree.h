// Minimum spanning trees over points 1 .. NV, by Prim's algorithm on the
// dense table of the best edge between each pair of points. Edges compare by
// cost, then by edge number, so the tree is unique: the same on every run.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace jury {

class PairTable {
public:
    // No table, and no tree, for 0 points.
    explicit PairTable(std::int32_t points);

    std::int32_t points() const { return points_; }

    // A and B in 1 .. points, A != B, COST not negative.
    void offer(std::uint32_t a, std::uint32_t b, std::int32_t cost, std::int32_t edge) {
        const std::uint64_t key = (static_cast<std::uint64_t>(cost) << 32) | static_cast<std::uint32_t>(edge);
        const std::size_t n = static_cast<std::size_t>(points_);
        std::uint64_t& ab = best_[(a - 1) * n + (b - 1)];
        if (key < ab) {
            ab = key;
            best_[(b - 1) * n + (a - 1)] = key;
        }
    }

    const std::uint64_t* row(std::int32_t point) const {
        return best_.data() + static_cast<std::size_t>(point - 1) * static_cast<std::size_t>(points_);
    }

    static constexpr std::uint64_t NONE = ~std::uint64_t{0};

    void release() { std::vector<std::uint64_t>().swap(best_); }

private:
    std::int32_t points_;
    std::vector<std::uint64_t> best_;  // (cost << 32 | edge) of the best edge between two points
};

struct SpanningTree {
    std::vector<std::int32_t> edges;     // ascending
    std::uint64_t cost = 0;
    std::vector<std::int32_t> unjoined;  // points that no chain of edges joins to point 1, ascending
};

SpanningTree minimum_spanning_tree(const PairTable& table);

// The points of 1 .. POINTS that the edges between ENDS do not join to point
// 1, ascending; end points outside 1 .. POINTS join nothing.
std::vector<std::int32_t> points_not_joined(std::int32_t points,
                                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ends);

}  // namespace jury
