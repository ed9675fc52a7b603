// Wrong: on a task of more than two points it starts a helper and both
// spin forever, each writing its process number to the file named by its
// argument first, so that a test can see that neither is left running.
#include <unistd.h>
#include <cstdio>

#include "two_points.h"

int main(int argc, char** argv) {
    int n = 0, m = 0;
    if (std::scanf("%d %d", &n, &m) != 2) return 1;
    if (n <= 2) return answer_two_points(n, m);
    fork();
    if (argc > 1) {
        if (FILE* f = std::fopen(argv[1], "a")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    volatile bool forever = true;
    while (forever) {
    }
    return 0;
}
