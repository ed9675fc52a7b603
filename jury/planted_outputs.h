// Contestant outputs planted in a drawn task, for mstgen's files and the
// checker tests of a problem package: a minimum spanning tree, another of
// the same cost, a heavier tree, edges that touch every point without
// joining them.
#pragma once

#include <cstdint>
#include <vector>

#include "jury/random_task.h"

namespace jury {

// Edge numbers of a minimum spanning tree, cheapest first; ties go to the
// smaller edge number.
std::vector<std::uint32_t> kruskal(const Graph& g);

// The reference tree hung from point 1, for paths and for the two sides of a
// tree edge.
struct RootedTree {
    std::vector<std::uint32_t> parent, parent_edge, depth, size, order;
    std::vector<std::vector<std::uint32_t>> neighbours;

    RootedTree(const Graph& g, const std::vector<std::uint32_t>& tree);
    // Edge numbers on the tree path between A and B.
    std::vector<std::uint32_t> path(std::uint32_t a, std::uint32_t b) const;
};

// Each false when the drawn task has none; RESULT the edge numbers.
// A spanning tree that costs strictly more.
bool heavier_tree(const Graph& g, const std::vector<std::uint32_t>& tree, const RootedTree& rooted, Random& rng,
                  std::vector<std::uint32_t>& result);
// Another minimum spanning tree: needs tied costs on a cycle.
bool second_minimum_tree(const Graph& g, const std::vector<std::uint32_t>& tree, const RootedTree& rooted, Random& rng,
                         std::vector<std::uint32_t>& result);
// POINTS-1 edges of the reference cost that touch every point without
// joining them; G is changed to plant them (see the definition).
bool plant_disconnected(Graph& g, const std::vector<std::uint32_t>& tree, const RootedTree& rooted, Random& rng,
                        std::vector<std::uint32_t>& result);

}  // namespace jury
