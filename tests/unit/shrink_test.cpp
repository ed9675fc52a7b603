// The shrinking steps of mstjury stress against failures whose smallest
// test is known, each a predicate on the candidate graph.
#include <gtest/gtest.h>

#include <algorithm>

#include "jury/shrink.h"

namespace {

using jury::Edge;
using jury::Graph;

Graph path_of(std::uint16_t points, std::uint32_t cost) {
    Graph g{points, {}};
    for (std::uint16_t p = 1; p < points; ++p) g.edges.push_back({cost, p, static_cast<std::uint16_t>(p + 1)});
    return g;
}

bool has_cost_at_least(const Graph& g, std::uint32_t w) {
    return std::any_of(g.edges.begin(), g.edges.end(), [&](const Edge& e) { return e.w >= w; });
}

// On a path every deletion disconnects the points: only contraction makes
// it smaller, down to one edge between two points.
TEST(Shrink, ContractionTakesAPathWhereDeletionStalls) {
    const Graph path = path_of(12, 50);
    const auto fails = [](const Graph& g) { return g.points >= 2 && has_cost_at_least(g, 7); };
    EXPECT_EQ(jury::delete_edges(path, fails).edges.size(), 11u);
    const Graph small = jury::shrink(path, fails);
    ASSERT_EQ(small.points, 2);
    ASSERT_EQ(small.edges.size(), 1u);
    EXPECT_EQ(small.edges[0].w, 7u);
}

// No candidate whose points are not joined is offered, and none is kept
// that does not fail: the test comes back as small as the failure allows.
TEST(Shrink, OffersOnlyJoinedCandidatesAndKeepsOnlyFailingOnes) {
    Graph g = path_of(6, 3);
    g.edges.push_back({9, 1, 6});
    g.edges.push_back({4, 2, 2});
    g.edges.push_back({5, 3, 5});
    int offered = 0;
    const auto fails = [&](const Graph& c) {
        ++offered;
        EXPECT_TRUE(jury::joined(c));
        // Fails while a loop is there.
        return std::any_of(c.edges.begin(), c.edges.end(), [](const Edge& e) { return e.a == e.b; });
    };
    const Graph small = jury::shrink(g, fails);
    EXPECT_GT(offered, 0);
    ASSERT_EQ(small.points, 1);
    ASSERT_EQ(small.edges.size(), 1u);
    EXPECT_EQ(small.edges[0].a, small.edges[0].b);
    EXPECT_EQ(small.edges[0].w, 0u);
}

// A cost goes down by digits and halves to the least that still fails,
// though the failure does not hold for every cost between.
TEST(Shrink, LowersACostToTheLeastThatFails) {
    Graph g{2, {{2, 1, 2}, {1000000, 1, 2}}};
    // Fails where the costs, compared as text, come in the other order.
    const auto fails = [](const Graph& c) {
        if (c.edges.size() != 2) return false;
        const std::uint32_t x = c.edges[0].w, y = c.edges[1].w;
        return x != y && (x < y) != (std::to_string(x) < std::to_string(y));
    };
    const Graph small = jury::lower_costs(g, fails);
    EXPECT_EQ(small.edges[0].w, 2u);
    EXPECT_EQ(small.edges[1].w, 10u);
}

// Renumbering keeps the sizes and only makes the edge list come first.
TEST(Shrink, RenumbersPointsInTheOrderTheyAppear) {
    Graph g{3, {{5, 3, 2}, {6, 2, 1}}};
    const Graph plain = jury::renumber(g, [](const Graph&) { return true; });
    ASSERT_EQ(plain.edges.size(), 2u);
    EXPECT_EQ(plain.edges[0].a, 1);
    EXPECT_EQ(plain.edges[0].b, 2);
    EXPECT_EQ(plain.edges[1].a, 2);
    EXPECT_EQ(plain.edges[1].b, 3);
}

}  // namespace
