// Writes the least tree of the example and then aborts: a crash is a run
// time error whatever the program wrote before it.
#include <cstdio>
#include <cstdlib>

int main() {
    std::printf("1 2\n");
    std::fflush(stdout);
    std::abort();
}
