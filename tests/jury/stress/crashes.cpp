// Wrong: crashes (abort) on any task of more than two points.
#include <cstdio>
#include <cstdlib>

#include "two_points.h"

int main() {
    int n = 0, m = 0;
    if (std::scanf("%d %d", &n, &m) != 2) return 1;
    if (n <= 2) return answer_two_points(n, m);
    std::abort();
}
