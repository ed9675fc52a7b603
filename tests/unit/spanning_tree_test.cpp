// The jury's minimum spanning tree against Kruskal's algorithm done plainly
// (every edge sorted by cost, then number), with batches small enough to
// take every way through: ranges of cost split finer, down to one cost taken
// in order, batches grouped and sorted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

#include "jury/spanning_tree.h"

namespace {

struct Edge {
    std::int32_t number;
    std::uint32_t a;
    std::uint32_t b;
    std::int32_t cost;
};

std::vector<std::int32_t> plain_kruskal(std::int32_t points, std::vector<Edge> edges, std::uint64_t& cost) {
    std::sort(edges.begin(), edges.end(),
              [](const Edge& x, const Edge& y) { return std::tie(x.cost, x.number) < std::tie(y.cost, y.number); });
    std::vector<std::int32_t> parent(static_cast<std::size_t>(points) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::int32_t p) {
        while (parent[p] != p) p = parent[p] = parent[parent[p]];
        return p;
    };
    std::vector<std::int32_t> tree;
    cost = 0;
    for (const Edge& e : edges) {
        const std::int32_t ra = root(static_cast<std::int32_t>(e.a)), rb = root(static_cast<std::int32_t>(e.b));
        if (ra == rb) continue;
        parent[ra] = rb;
        tree.push_back(e.number);
        cost += static_cast<std::uint64_t>(e.cost);
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

// Edges between random points; costs from 0 to MAX_COST, with gaps in the
// numbers where a task would have lines the tree cannot use.
std::vector<Edge> random_edges(std::mt19937& random, std::int32_t points, int count, std::int32_t max_cost) {
    std::uniform_int_distribution<std::uint32_t> point(1, static_cast<std::uint32_t>(points));
    std::uniform_int_distribution<std::int32_t> cost(0, max_cost);
    std::uniform_int_distribution<int> gap(1, 3);
    std::vector<Edge> edges;
    std::int32_t number = 0;
    while (static_cast<int>(edges.size()) < count) {
        const std::uint32_t a = point(random), b = point(random);
        number += gap(random);
        if (a != b) edges.push_back({number, a, b, cost(random)});
    }
    return edges;
}

TEST(SpanningTree, SameTreeAsPlainKruskalWhateverTheBatch) {
    std::mt19937 random(18);
    for (const std::int32_t max_cost : {0, 1, 3, 1000, (1 << 20) + 5, 2147483647}) {
        for (const std::size_t batch :
             {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{64}, jury::TreeEdges::BATCH_MAX}) {
            for (const std::int32_t points : {2, 5, 40}) {
                const std::vector<Edge> edges = random_edges(random, points, 8 * points, max_cost);
                jury::TreeEdges tree_edges(points, batch);
                for (const Edge& e : edges) tree_edges.add(e.number, e.a, e.b, e.cost);
                const jury::SpanningTree tree = tree_edges.minimum_spanning_tree();
                std::uint64_t cost = 0;
                EXPECT_EQ(tree.edges, plain_kruskal(points, edges, cost))
                    << "costs 0.." << max_cost << ", batches of " << batch << ", " << points << " points";
                EXPECT_EQ(tree.cost, cost);
            }
        }
    }
}

TEST(SpanningTree, UnjoinedPointsAreListed) {
    jury::TreeEdges tree_edges(5, 1);
    tree_edges.add(1, 1, 2, 7);
    tree_edges.add(4, 4, 5, 7);
    const jury::SpanningTree tree = tree_edges.minimum_spanning_tree();
    EXPECT_EQ(tree.edges, (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(tree.unjoined, (std::vector<std::int32_t>{3, 4, 5}));
}

// More edges than one block holds, all of one cost: taken in order of their
// numbers, the first that join.
TEST(SpanningTree, OneCostOverManyBlocks) {
    constexpr std::int32_t POINTS = 300;
    jury::TreeEdges tree_edges(POINTS, 16);
    std::int32_t number = 0;
    for (int round = 0; round < 1000; ++round)
        for (std::uint32_t p = 2; p <= POINTS; ++p) tree_edges.add(++number, 1 + (p + round) % (POINTS - 1), p, 5);
    const jury::SpanningTree tree = tree_edges.minimum_spanning_tree();
    EXPECT_TRUE(tree.unjoined.empty());
    EXPECT_EQ(tree.edges.size(), std::size_t{POINTS - 1});
    EXPECT_EQ(tree.cost, 5u * (POINTS - 1));
}

}  // namespace
