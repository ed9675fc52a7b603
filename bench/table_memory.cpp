// The tuning of the edge table's memory, which no verdict depends on: a
// table of 2 MiB and more is a block of whole huge pages, starting on a
// huge-page boundary and asked for huge pages where the kernel has them,
// so that its writes fault once for each 2 MiB instead of 512 times; a
// smaller table is asked for none. Prints the figures, one a line, and
// exits 1 when one is not as tuned.
//
//   bench-table-memory
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "textio/runtime.h"

namespace {

constexpr std::size_t HUGE_PAGE = platform::HUGE_PAGE_BYTES;
constexpr std::size_t LARGEST_TABLE_BYTES = std::size_t{8386561} * 8;
constexpr std::size_t SMALL_TABLE_BYTES = 3 * 8;

// Whether the mapping that holds ADDRESS is marked for huge pages ("hg"
// among its VmFlags in /proc/self/smaps).
bool marked_for_huge_pages(const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-' && line.find(' ') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            inside = start <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return (line + " ").find(" hg ") != std::string::npos;
        }
    }
    return false;
}

bool kernel_has_huge_pages() { return access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0; }

int failures = 0;

void figure(const char* what, std::size_t got, std::size_t tuned) {
    std::printf("%-44s %12zu (tuned: %zu)%s\n", what, got, tuned, got == tuned ? "" : "  NOT AS TUNED");
    failures += got != tuned;
}

}  // namespace

int main() {
    figure("bytes taken for a table of 24 bytes", textio::table_bytes(SMALL_TABLE_BYTES), SMALL_TABLE_BYTES);
    figure("bytes taken for a table of 2 MiB - 8", textio::table_bytes(HUGE_PAGE - 8), HUGE_PAGE - 8);
    figure("bytes taken for a table of 2 MiB", textio::table_bytes(HUGE_PAGE), HUGE_PAGE);
    figure("bytes taken for a table of 2 MiB + 8", textio::table_bytes(HUGE_PAGE + 8), 2 * HUGE_PAGE);
    figure("bytes taken for the largest table", textio::table_bytes(LARGEST_TABLE_BYTES), 32 * HUGE_PAGE);

    auto* const largest = static_cast<unsigned char*>(textio::take_table(LARGEST_TABLE_BYTES));
    auto* const block = static_cast<unsigned char*>(platform::block_memory(2 * HUGE_PAGE));
    auto* const small = static_cast<unsigned char*>(textio::take_table(SMALL_TABLE_BYTES));
    if (largest == nullptr || block == nullptr || small == nullptr) {
        std::printf("no memory for the tables\n");
        return 1;
    }
    figure("largest table's offset from a huge page", reinterpret_cast<std::uintptr_t>(largest) % HUGE_PAGE, 0);
    figure("a block's offset from a huge page", reinterpret_cast<std::uintptr_t>(block) % HUGE_PAGE, 0);
    const bool huge = kernel_has_huge_pages();
    std::printf("%-44s %12s\n", "kernel has transparent huge pages", huge ? "yes" : "no");
    if (huge) {
        figure("largest table marked for huge pages", marked_for_huge_pages(largest + LARGEST_TABLE_BYTES / 2), 1);
        figure("a block marked for huge pages", marked_for_huge_pages(block + HUGE_PAGE), 1);
        figure("a table of 24 bytes marked for huge pages", marked_for_huge_pages(small), 0);
    }
    return failures == 0 ? 0 : 1;
}
