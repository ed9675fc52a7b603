// The least tree with its last edge replaced by edge NE + 1, which does not
// exist: an invalid edge number.
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

// Reads a weighted graph, picks a minimum spanning forest by Kruskal's algorithm with union-find,
// and spoils one chosen number just before printing.
struct Edge {
    long long cost;
    int number, a, b;
};

int main() {
    int nv = 0, ne = 0;
    if (std::scanf("%d %d", &nv, &ne) != 2) return 1;
    std::vector<Edge> edges(ne);
    for (int k = 0; k < ne; ++k) {
        if (std::scanf("%d %d %lld", &edges[k].a, &edges[k].b, &edges[k].cost) != 3) return 1;
        edges[k].number = k + 1;
    }
    // std::sort is not stable, so the tie-break by number keeps the chosen tree deterministic.
    std::sort(edges.begin(), edges.end(),
              [](const Edge& x, const Edge& y) { return x.cost != y.cost ? x.cost < y.cost : x.number < y.number; });
    std::vector<int> parent(nv + 1);
    std::iota(parent.begin(), parent.end(), 0);
    // Each step points p at its grandparent, which shortens the path for later lookups.
    auto root = [&](int p) {
        while (parent[p] != p) p = parent[p] = parent[parent[p]];
        return p;
    };
    std::vector<int> tree;
    for (const Edge& e : edges) {
        const int ra = root(e.a), rb = root(e.b);
        if (ra == rb) continue;
        parent[ra] = rb;
        tree.push_back(e.number);
    }
    // Numbers run from 1 to ne, so ne + 1 is the first out of range; an empty tree has no back()
    // to overwrite.
    if (!tree.empty()) tree.back() = ne + 1;
    for (int k : tree) std::printf("%d ", k);
    std::printf("\n");
}
