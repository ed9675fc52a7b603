// Wrong: lists every edge. It reads "mst.in" and writes "mst.out" in its
// folder, as a judge that names the files runs it.
#include <cstdio>

int main() {
    std::FILE* in = std::fopen("mst.in", "r");
    std::FILE* out = std::fopen("mst.out", "w");
    if (in == nullptr || out == nullptr) return 3;
    int n = 0, m = 0;
    if (std::fscanf(in, "%d %d", &n, &m) != 2) return 1;
    for (int k = 1; k <= m; ++k) std::fprintf(out, "%d\n", k);
    return 0;
}
