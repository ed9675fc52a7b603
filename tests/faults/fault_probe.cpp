// Commits one processor fault after routing faults the way the checker does,
// so that the test can see that a fault still ends in the diagnostic and 217.
//   fault_probe memory | divide | stack
#include <cstring>

#include "textio/runtime.h"

namespace {

volatile int dividend = 7;
volatile int divisor = 0;
volatile bool forever = true;
int* volatile nowhere = nullptr;

int deeper(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return forever ? deeper(depth + 1) + frame[0] : depth;
}

}  // namespace

int main(int argc, char** argv) {
    textio::start(argc, argv);
    const char* fault = argc > 1 ? argv[1] : "";
    if (std::strcmp(fault, "memory") == 0) *nowhere = 1;
    if (std::strcmp(fault, "divide") == 0) return dividend / divisor;
    if (std::strcmp(fault, "stack") == 0) return deeper(0);
    return 2;
}
