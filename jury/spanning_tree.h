// Minimum spanning trees over points 1 .. NV by Kruskal's algorithm. Edges
// compare by cost, then by edge number, so the tree is unique: the same on
// every run. They come in the order of their numbers, so a sort by cost that
// keeps the order of equal costs (a radix sort) gives that order.
//
// Memory: 8 bytes for each edge added, in blocks of one huge page taken as
// the edges come, so that it grows with the edge lines a task holds and never
// with the NE it announces, and 8 bytes more for each gap in their numbers;
// a batch of at most BATCH_MAX edges at a time for the sort.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace jury {

struct SpanningTree {
    std::vector<std::int32_t> edges;  // ascending
    std::uint64_t cost = 0;
    std::vector<std::int32_t> unjoined;  // points that no chain of edges joins to point 1, ascending
};

class TreeEdges {
public:
    // Edges sorted at a time, at most: 2 MiB of keys and as much again for
    // the sort's scratch.
    static constexpr std::size_t BATCH_MAX = std::size_t{1} << 18;

    // No tree for 0 points. BATCH_LIMIT: the largest batch (a test takes a
    // small one to reach every way through).
    explicit TreeEdges(std::int32_t points, std::size_t batch_limit = BATCH_MAX);

    // Edges in ascending numbers; A and B in 1 .. points, A != B, COST not
    // negative.
    void add(std::int32_t edge, std::uint32_t a, std::uint32_t b, std::int32_t cost) {
        if (free_ == 0) [[unlikely]]
            new_block();
        const std::size_t i = BLOCK_EDGES - free_--;
        last_->cost[i] = static_cast<std::uint32_t>(cost);
        last_->ends[i] = (a << 16) | b;
        if (static_cast<std::uint32_t>(edge) != next_edge_) [[unlikely]]
            gaps_.push_back(
                {static_cast<std::uint32_t>((blocks_.size() - 1) * BLOCK_EDGES + i), static_cast<std::uint32_t>(edge)});
        next_edge_ = static_cast<std::uint32_t>(edge) + 1;
        ++top_counts_[static_cast<std::uint32_t>(cost) >> LOW_BITS];
    }

    // Uses up the edges.
    SpanningTree minimum_spanning_tree();

    // Cost bits below the digit that buckets the edges as they come.
    static constexpr int LOW_BITS = 20;
    static constexpr std::size_t BUCKETS = std::size_t{1} << (31 - LOW_BITS);

private:
    // A block is one huge page: eight bytes an edge.
    static constexpr int BLOCK_BITS = std::countr_zero(platform::HUGE_PAGE_BYTES / 8);
    static constexpr std::size_t BLOCK_EDGES = std::size_t{1} << BLOCK_BITS;
    // The edges in the order they came; an edge's place in that order is its
    // position. Only what add writes is read.
    struct Block {
        std::uint32_t cost[BLOCK_EDGES];
        std::uint32_t ends[BLOCK_EDGES];  // A << 16 | B
    };
    static_assert(sizeof(Block) == platform::HUGE_PAGE_BYTES);
    struct GiveBack {
        void operator()(Block* block) const { platform::release_block_memory(block, sizeof(Block)); }
    };
    // From POSITION on, the edges are numbered on from EDGE: numbers only
    // ascend, so only where one is left out is there an entry.
    struct Gap {
        std::uint32_t position;
        std::uint32_t edge;
    };
    class Kruskal;

    void new_block();
    std::int32_t edge_at(std::uint64_t position) const;
    // The edges held in block B.
    std::size_t used(std::size_t b) const { return b + 1 == blocks_.size() ? BLOCK_EDGES - free_ : BLOCK_EDGES; }

    // Costs from LO on, in COUNTS.size() ranges of 1 << SHIFT costs each, COUNTS
    // edges in each: taken cheapest first, a batch at a time.
    void take_ranges(Kruskal& k, std::uint64_t lo, int shift, const std::vector<std::uint32_t>& counts);
    void take_batch(Kruskal& k, std::uint64_t lo, std::uint64_t hi, std::size_t n);
    void take_one_cost(Kruskal& k, std::uint32_t cost);

    std::int32_t points_;
    std::size_t batch_limit_;
    std::size_t budget_;
    std::vector<std::unique_ptr<Block, GiveBack>> blocks_;
    Block* last_ = nullptr;
    std::size_t free_ = 0;  // places left in the last block
    std::vector<Gap> gaps_;
    std::uint32_t next_edge_ = 0;  // the number that needs no entry
    std::vector<std::uint32_t> top_counts_;
};

// The points of 1 .. POINTS that the edges between ENDS do not join to point
// 1, ascending; end points outside 1 .. POINTS join nothing.
std::vector<std::int32_t> points_not_joined(std::int32_t points,
                                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ends);

}  // namespace jury
