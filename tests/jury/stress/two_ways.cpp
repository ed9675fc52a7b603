// Wrong in two ways: it crashes on a task of one point, and on any other
// lists no edge.
#include <cstdio>
#include <cstdlib>

int main() {
    int n = 0, m = 0;
    if (std::scanf("%d %d", &n, &m) != 2) return 1;
    if (n == 1) std::abort();
    return 0;
}
