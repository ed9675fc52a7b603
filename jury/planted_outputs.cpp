#include "jury/planted_outputs.h"

#include <algorithm>

#include "jury/point_groups.h"

namespace jury {

namespace {}  // namespace

// Edge numbers of a minimum spanning tree, cheapest first; ties go to the
// smaller edge number.
std::vector<std::uint32_t> kruskal(const Graph& g) {
    std::vector<std::uint64_t> keys(g.edges.size());
    for (std::size_t i = 0; i < g.edges.size(); ++i)
        keys[i] = (static_cast<std::uint64_t>(g.edges[i].w) << 24) | (i + 1);
    std::sort(keys.begin(), keys.end());
    PointGroups groups(g.points);
    std::vector<std::uint32_t> tree;
    for (const std::uint64_t key : keys) {
        const auto k = static_cast<std::uint32_t>(key & 0xFFFFFF);
        const Edge& e = g.edges[k - 1];
        if (groups.join(e.a, e.b)) {
            tree.push_back(k);
            if (static_cast<std::int64_t>(tree.size()) == g.points - 1) break;
        }
    }
    return tree;
}

RootedTree::RootedTree(const Graph& g, const std::vector<std::uint32_t>& tree) {
    const auto n = static_cast<std::size_t>(g.points + 1);
    parent.assign(n, 0);
    parent_edge.assign(n, 0);
    depth.assign(n, 0);
    size.assign(n, 1);
    neighbours.assign(n, {});
    std::vector<std::vector<std::uint32_t>> incident(n);
    for (const std::uint32_t k : tree) {
        incident[g.edges[k - 1].a].push_back(k);
        incident[g.edges[k - 1].b].push_back(k);
    }
    order.push_back(1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::uint32_t p = order[i];
        for (const std::uint32_t k : incident[p]) {
            const Edge& e = g.edges[k - 1];
            const std::uint32_t q = e.a == p ? e.b : e.a;
            neighbours[p].push_back(q);
            if (q == parent[p] && k == parent_edge[p]) continue;
            parent[q] = p;
            parent_edge[q] = k;
            depth[q] = depth[p] + 1;
            order.push_back(q);
        }
    }
    for (std::size_t i = order.size(); i > 1; --i) size[parent[order[i - 1]]] += size[order[i - 1]];
}

std::vector<std::uint32_t> RootedTree::path(std::uint32_t a, std::uint32_t b) const {
    std::vector<std::uint32_t> edges;
    while (a != b) {
        if (depth[a] < depth[b]) std::swap(a, b);
        edges.push_back(parent_edge[a]);
        a = parent[a];
    }
    return edges;
}

namespace {

std::vector<std::uint32_t> swapped(std::vector<std::uint32_t> tree, std::uint32_t out, std::uint32_t in) {
    *std::find(tree.begin(), tree.end(), out) = in;
    return tree;
}

std::vector<bool> tree_membership(const Graph& g, const std::vector<std::uint32_t>& tree) {
    std::vector<bool> in_tree(g.edges.size() + 1);
    for (const std::uint32_t k : tree) in_tree[k] = true;
    return in_tree;
}

// Swaps in a non-tree edge for a tree edge on the cycle it closes: the first
// edge, from a random start, for which PICK names a tree edge to drop.
template <typename Pick>
bool swap_on_a_cycle(const Graph& g, const std::vector<std::uint32_t>& tree, const RootedTree& rooted, Random& rng,
                     Pick pick, std::vector<std::uint32_t>& result) {
    const std::vector<bool> in_tree = tree_membership(g, tree);
    const std::size_t count = g.edges.size();
    if (count == 0) return false;
    const std::size_t start = rng.below(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto k = static_cast<std::uint32_t>((start + i) % count + 1);
        const Edge& e = g.edges[k - 1];
        if (in_tree[k] || e.a == e.b) continue;
        const std::uint32_t drop = pick(e, rooted.path(e.a, e.b));
        if (drop != 0) {
            result = swapped(tree, drop, k);
            return true;
        }
    }
    return false;
}

}  // namespace

// Dropping the cheapest tree edge of a cycle whose closing edge costs more
// raises the total.
bool heavier_tree(const Graph& g, const std::vector<std::uint32_t>& tree, const RootedTree& rooted, Random& rng,
                  std::vector<std::uint32_t>& result) {
    return swap_on_a_cycle(
        g, tree, rooted, rng,
        [&](const Edge& e, const std::vector<std::uint32_t>& path) {
            const std::uint32_t cheapest = *std::min_element(
                path.begin(), path.end(), [&](auto x, auto y) { return g.edges[x - 1].w < g.edges[y - 1].w; });
            return e.w > g.edges[cheapest - 1].w ? cheapest : 0u;
        },
        result);
}

// A closing edge that ties with the dearest edge of its cycle can replace it
// at the same total.
bool second_minimum_tree(const Graph& g, const std::vector<std::uint32_t>& tree, const RootedTree& rooted, Random& rng,
                         std::vector<std::uint32_t>& result) {
    return swap_on_a_cycle(
        g, tree, rooted, rng,
        [&](const Edge& e, const std::vector<std::uint32_t>& path) {
            for (const std::uint32_t k : path) {
                if (g.edges[k - 1].w == e.w) return k;
            }
            return 0u;
        },
        result);
}

namespace {

std::uint32_t edge_between(const Graph& g, std::uint32_t a, std::uint32_t b) {
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        const Edge& e = g.edges[i];
        if ((e.a == a && e.b == b) || (e.a == b && e.b == a)) return static_cast<std::uint32_t>(i + 1);
    }
    return 0;
}

}  // namespace

// Drops a tree edge F whose removal leaves at least two points on each side,
// so every point is still touched, and closes a cycle on one side with an
// edge of F's cost. Its tree edges are made no dearer than F, so the tree
// stays minimal and the closing edge cannot improve it.
bool plant_disconnected(Graph& g, const std::vector<std::uint32_t>& tree, const RootedTree& rooted, Random& rng,
                        std::vector<std::uint32_t>& result) {
    std::vector<std::uint32_t> cuts;  // the lower end of each eligible tree edge
    for (std::size_t i = 1; i < rooted.order.size(); ++i) {
        const std::uint32_t c = rooted.order[i];
        if (rooted.size[c] >= 2 && g.points - rooted.size[c] >= 2) cuts.push_back(c);
    }
    if (cuts.empty()) return false;
    const std::uint32_t c = cuts[rng.below(cuts.size())];
    const std::uint32_t f = rooted.parent_edge[c];
    std::vector<bool> below(static_cast<std::size_t>(g.points + 1));
    below[c] = true;
    for (const std::uint32_t p : rooted.order) {
        if (p != c && p != 1 && below[rooted.parent[p]]) below[p] = true;
    }
    const bool cycle_below = rooted.size[c] >= g.points - rooted.size[c];
    const std::int64_t side_points = cycle_below ? rooted.size[c] : g.points - rooted.size[c];
    auto on_side = [&](std::uint32_t p) { return static_cast<bool>(below[p]) == cycle_below; };
    auto neighbours_on_side = [&](std::uint32_t p) {
        std::vector<std::uint32_t> out;
        for (const std::uint32_t q : rooted.neighbours[p]) {
            const bool across_f = (p == c && q == rooted.parent[c]) || (q == c && p == rooted.parent[c]);
            if (on_side(q) && !across_f) out.push_back(q);
        }
        return out;
    };
    const std::uint32_t wf = g.edges[f - 1].w;
    auto cheapen = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint32_t k = rooted.path(a, b).front();
        g.edges[k - 1].w = std::min(g.edges[k - 1].w, wf);
    };
    const auto n = static_cast<std::uint32_t>(g.points);
    const auto first = static_cast<std::uint32_t>(rng.below(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t m = (first + i) % n + 1;
        if (!on_side(m)) continue;
        const std::vector<std::uint32_t> near = neighbours_on_side(m);
        if (near.empty()) continue;
        std::uint32_t closing = 0;
        if (near.size() >= 2) {  // a triangle x - m - y
            const std::uint32_t x = near[0], y = near[1];
            cheapen(x, m);
            cheapen(m, y);
            closing = edge_between(g, x, y);
            if (closing != 0) {
                g.edges[closing - 1].w = wf;
            } else {
                g.edges.push_back({wf, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
                closing = static_cast<std::uint32_t>(g.edges.size());
            }
        } else if (side_points == 2) {  // no third point on the side: a parallel edge
            cheapen(m, near[0]);
            g.edges.push_back({wf, static_cast<std::uint16_t>(near[0]), static_cast<std::uint16_t>(m)});
            closing = static_cast<std::uint32_t>(g.edges.size());
        } else {
            continue;
        }
        result = swapped(tree, f, closing);
        return true;
    }
    return false;
}

}  // namespace jury
