// Wrong: Kruskal's algorithm that takes an edge unless both of its end
// points were reached already, in place of union-find: two parts that grew
// apart are never joined.
#include <algorithm>
#include <cstdio>
#include <vector>

struct Edge {
    long long w;
    int a, b, k;
};

int main() {
    int n = 0, m = 0;
    if (std::scanf("%d %d", &n, &m) != 2) return 1;
    std::vector<Edge> edges(m);
    for (int k = 0; k < m; ++k) {
        std::scanf("%d %d %lld", &edges[k].a, &edges[k].b, &edges[k].w);
        edges[k].k = k + 1;
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& x, const Edge& y) { return x.w < y.w; });
    std::vector<bool> reached(n + 1);
    for (const Edge& e : edges) {
        if (e.a == e.b || (reached[e.a] && reached[e.b])) continue;
        reached[e.a] = reached[e.b] = true;
        std::printf("%d\n", e.k);
    }
    return 0;
}
