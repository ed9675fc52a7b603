// Wrong: on a task of more than two points it asks for 1 GiB and writes
// all of it, which a memory limit below that refuses.
#include <cstdio>
#include <cstring>
#include <new>

#include "two_points.h"

int main() {
    int n = 0, m = 0;
    if (std::scanf("%d %d", &n, &m) != 2) return 1;
    if (n <= 2) return answer_two_points(n, m);
    const std::size_t size = std::size_t{1} << 30;
    // Through a volatile pointer, so that the compiler cannot leave the
    // allocation out.
    char* volatile block = new char[size];
    std::memset(block, 1, size);
    std::printf("%d\n", block[size - 1]);
    delete[] block;
    return 0;
}
