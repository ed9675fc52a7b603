#include "jury/shrink.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <tuple>

#include "jury/point_groups.h"

namespace jury {

namespace {

bool same(const Graph& x, const Graph& y) {
    return x.points == y.points &&
           std::equal(x.edges.begin(), x.edges.end(), y.edges.begin(), y.edges.end(),
                      [](const Edge& e, const Edge& f) { return e.a == f.a && e.b == f.b && e.w == f.w; });
}

bool tried(const Graph& candidate, const StillFails& still_fails) {
    return joined(candidate) && still_fails(candidate);
}

// The points of G with CHOSEN's edges contracted, numbered again in their
// order; the edges whose end points became one are dropped, a loop that G
// had already is kept.
Graph contracted(const Graph& g, const std::vector<bool>& chosen) {
    PointGroups groups(g.points);
    for (std::size_t i = 0; i < g.edges.size(); ++i)
        if (chosen[i]) groups.join(g.edges[i].a, g.edges[i].b);
    std::vector<std::uint16_t> number(static_cast<std::size_t>(g.points + 1));
    Graph c{0, {}};
    for (std::int32_t p = 1; p <= g.points; ++p)
        if (groups.lead_of(p) == p) number[static_cast<std::size_t>(p)] = static_cast<std::uint16_t>(++c.points);
    for (const Edge& e : g.edges) {
        const std::uint16_t a = number[static_cast<std::size_t>(groups.lead_of(e.a))],
                            b = number[static_cast<std::size_t>(groups.lead_of(e.b))];
        if (a != b || e.a == e.b) c.edges.push_back({e.w, a, b});
    }
    return c;
}

Graph without(const Graph& g, const std::vector<bool>& chosen) {
    Graph d{g.points, {}};
    for (std::size_t i = 0; i < g.edges.size(); ++i)
        if (!chosen[i]) d.edges.push_back(g.edges[i]);
    return d;
}

// Chunks of the edges that ELIGIBLE takes, half of them first, then ever
// smaller ones down to one edge: each chunk is handed to MAKE, and a
// candidate that still fails is kept, the chunks then drawn from it.
template <typename Eligible, typename Make>
Graph by_chunks(Graph g, const StillFails& still_fails, Eligible eligible, Make make) {
    auto eligible_edges = [&](const Graph& of) {
        std::vector<std::size_t> list;
        for (std::size_t i = 0; i < of.edges.size(); ++i)
            if (eligible(of.edges[i])) list.push_back(i);
        return list;
    };
    std::vector<std::size_t> list = eligible_edges(g);
    for (std::size_t chunk = std::max<std::size_t>(list.size() / 2, 1); chunk >= 1 && !list.empty();) {
        bool kept = false;
        for (std::size_t start = 0; start < list.size(); start += chunk) {
            std::vector<bool> chosen(g.edges.size());
            for (std::size_t i = start; i < std::min(start + chunk, list.size()); ++i) chosen[list[i]] = true;
            Graph candidate = make(g, chosen);
            if (!tried(candidate, still_fails)) continue;
            g = std::move(candidate);
            list = eligible_edges(g);
            kept = true;
            break;
        }
        if (!kept) chunk /= 2;
        chunk = std::min(chunk, std::max<std::size_t>(list.size(), 1));
    }
    return g;
}

bool keep_if_fails(Graph& g, Graph candidate, const StillFails& still_fails) {
    if (same(g, candidate) || !tried(candidate, still_fails)) return false;
    g = std::move(candidate);
    return true;
}

// The costs in their order, each replaced by its rank among them: the same
// comparisons at the least costs.
Graph ranked_costs(const Graph& g) {
    std::vector<std::uint32_t> costs;
    for (const Edge& e : g.edges) costs.push_back(e.w);
    std::sort(costs.begin(), costs.end());
    costs.erase(std::unique(costs.begin(), costs.end()), costs.end());
    Graph r = g;
    for (Edge& e : r.edges)
        e.w = static_cast<std::uint32_t>(std::lower_bound(costs.begin(), costs.end(), e.w) - costs.begin());
    return r;
}

bool edge_order(const Edge& e, const Edge& f) { return std::tie(e.a, e.b, e.w) < std::tie(f.a, f.b, f.w); }

}  // namespace

bool joined(const Graph& g) {
    if (g.points < 1) return false;
    PointGroups groups(g.points);
    std::int64_t parts = g.points;
    for (const Edge& e : g.edges)
        if (groups.join(e.a, e.b)) --parts;
    return parts == 1;
}

Graph contract_edges(Graph g, const StillFails& still_fails) {
    return by_chunks(
        std::move(g), still_fails, [](const Edge& e) { return e.a != e.b; }, contracted);
}

Graph delete_edges(Graph g, const StillFails& still_fails) {
    return by_chunks(
        std::move(g), still_fails, [](const Edge&) { return true; }, without);
}

// All costs by rank at once, then each edge's cost as low as it goes: 0,
// else a digit fewer while that fails, then down by halves of what is
// left, each step kept while the test fails.
Graph lower_costs(Graph g, const StillFails& still_fails) {
    keep_if_fails(g, ranked_costs(g), still_fails);
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        auto lowered = [&](std::uint32_t w) {
            Graph c = g;
            c.edges[i].w = w;
            return c;
        };
        if (g.edges[i].w == 0 || keep_if_fails(g, lowered(0), still_fails)) continue;
        // A digit fewer, first: what fails on the text of a cost fails on
        // 10 as on 1000000, and a cost between them need not.
        while (g.edges[i].w >= 10 && keep_if_fails(g, lowered(g.edges[i].w / 10), still_fails)) {
        }
        for (std::uint32_t step = g.edges[i].w / 2; step >= 1;) {
            if (!keep_if_fails(g, lowered(g.edges[i].w - step), still_fails)) step /= 2;
            step = std::min(step, g.edges[i].w);
        }
    }
    return g;
}

// Points numbered in the order they first appear, each edge from its lower
// point, the edges in order: each kept only where the test still fails.
Graph renumber(Graph g, const StillFails& still_fails) {
    Graph first_seen = g;
    std::vector<std::uint16_t> number(static_cast<std::size_t>(g.points + 1));
    std::uint16_t next = 0;
    for (Edge& e : first_seen.edges)
        for (std::uint16_t* p : {&e.a, &e.b}) {
            if (number[*p] == 0) number[*p] = ++next;
            *p = number[*p];
        }
    keep_if_fails(g, std::move(first_seen), still_fails);
    Graph oriented = g;
    for (Edge& e : oriented.edges)
        if (e.a > e.b) std::swap(e.a, e.b);
    keep_if_fails(g, std::move(oriented), still_fails);
    Graph sorted = g;
    std::stable_sort(sorted.edges.begin(), sorted.edges.end(), edge_order);
    keep_if_fails(g, std::move(sorted), still_fails);
    return g;
}

Graph shrink(Graph failing, const StillFails& still_fails) {
    for (;;) {
        Graph g = contract_edges(failing, still_fails);
        g = delete_edges(std::move(g), still_fails);
        g = lower_costs(std::move(g), still_fails);
        g = renumber(std::move(g), still_fails);
        if (same(g, failing)) return g;
        failing = std::move(g);
    }
}

}  // namespace jury
