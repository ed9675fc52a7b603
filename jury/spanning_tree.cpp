#include "jury/spanning_tree.h"

#include <algorithm>
#include <numeric>

namespace jury {

PairTable::PairTable(std::int32_t points)
    : points_(points),
      best_(static_cast<std::size_t>(points) * static_cast<std::size_t>(points), NONE) {}

SpanningTree minimum_spanning_tree(const PairTable& table) {
    SpanningTree tree;
    const std::int32_t n = table.points();
    if (n == 0) return tree;
    // Index v - 1: the best edge from the tree to point v; NONE once v is in.
    std::vector<std::uint64_t> reach(static_cast<std::size_t>(n), PairTable::NONE);
    std::vector<bool> in_tree(static_cast<std::size_t>(n), false);
    std::int32_t next = 1;
    for (std::int32_t added = 0; added < n; ++added) {
        const std::int32_t v = next;
        in_tree[v - 1] = true;
        if (v != 1) {
            const std::uint64_t key = reach[v - 1];
            tree.edges.push_back(static_cast<std::int32_t>(key & 0xFFFFFFFFu));
            tree.cost += key >> 32;
        }
        const std::uint64_t* row = table.row(v);
        std::uint64_t least = PairTable::NONE;
        next = 0;
        for (std::int32_t u = 0; u < n; ++u) {
            if (in_tree[u]) continue;
            if (row[u] < reach[u]) reach[u] = row[u];
            if (reach[u] < least) {
                least = reach[u];
                next = u + 1;
            }
        }
        if (next == 0) break;
    }
    for (std::int32_t u = 0; u < n; ++u)
        if (!in_tree[u]) tree.unjoined.push_back(u + 1);
    std::sort(tree.edges.begin(), tree.edges.end());
    return tree;
}

std::vector<std::int32_t> points_not_joined(std::int32_t points,
                                            const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ends) {
    std::vector<std::int32_t> parent(static_cast<std::size_t>(points) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::int32_t p) {
        while (parent[p] != p) p = parent[p] = parent[parent[p]];
        return p;
    };
    const auto within = [points](std::uint32_t p) { return p >= 1 && p <= static_cast<std::uint32_t>(points); };
    for (const auto& [a, b] : ends)
        if (within(a) && within(b)) parent[root(static_cast<std::int32_t>(a))] = root(static_cast<std::int32_t>(b));
    std::vector<std::int32_t> unjoined;
    for (std::int32_t p = 2; p <= points; ++p)
        if (root(p) != root(1)) unjoined.push_back(p);
    return unjoined;
}

}  // namespace jury
