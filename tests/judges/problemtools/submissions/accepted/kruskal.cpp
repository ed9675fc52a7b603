// Kruskal's algorithm: the edges by cost, ties by number, each one taken
// that joins two parts of the forest. The tree is printed one edge a line,
// the last one taken first: any order is to be accepted.
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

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
    std::sort(edges.begin(), edges.end(),
              [](const Edge& x, const Edge& y) { return x.cost != y.cost ? x.cost < y.cost : x.number < y.number; });
    std::vector<int> parent(nv + 1);
    std::iota(parent.begin(), parent.end(), 0);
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
    for (auto k = tree.rbegin(); k != tree.rend(); ++k) std::printf("%d\n", *k);
}
