// Wrong: Kruskal's algorithm with the costs compared as text, so that "10"
// comes before "9".
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

// Reads the edges, sorts them by their cost strings and prints the number of each one that joins
// two separate union-find trees.
struct Edge {
    std::string w;
    int a, b, k;
};

// Halves the path while climbing: each step points p at its grandparent, which shortens later
// searches.
int root(std::vector<int>& parent, int p) {
    while (parent[p] != p) p = parent[p] = parent[parent[p]];
    return p;
}

int main() {
    int n = 0, m = 0;
    if (std::scanf("%d %d", &n, &m) != 2) return 1;
    std::vector<Edge> edges(m);
    for (int k = 0; k < m; ++k) {
        char cost[16];
        // At most 15 characters, leaving room for the terminating null; the rest of a longer cost
        // would be read as the next edge's a.
        std::scanf("%d %d %15s", &edges[k].a, &edges[k].b, cost);
        edges[k].w = cost;
        edges[k].k = k + 1;
    }
    // Stable, so equal strings keep input order and the lower k goes first.
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.w < y.w; });
    std::vector<int> parent(n + 1);
    std::iota(parent.begin(), parent.end(), 0);
    for (const Edge& e : edges) {
        const int ra = root(parent, e.a), rb = root(parent, e.b);
        if (ra == rb) continue;
        parent[ra] = rb;
        std::printf("%d\n", e.k);
    }
    return 0;
}
