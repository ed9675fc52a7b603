// The helper that backs the edge table ahead of the writes: it must make
// every page of the table resident, and it must never change a byte, not
// even one that the caller stores while it runs. Before it, a table of 2 MiB
// and more is asked for huge pages. The jury's blocks: on a huge-page
// boundary, asked for huge pages, and no more address space held than the
// block, also where an address-space limit leaves no room to align it.
#include <errno.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace unit {
namespace {

constexpr std::size_t PAGE = 4096;
constexpr std::size_t TABLE_BYTES = std::size_t{32} << 20;
constexpr std::size_t WRITTEN_BYTES = std::size_t{8} << 20;

alignas(PAGE) unsigned char small_table[std::size_t{1} << 20];
alignas(PAGE) unsigned char table[TABLE_BYTES];

std::size_t resident_pages(const unsigned char* start, std::size_t size) {
    static unsigned char vector[TABLE_BYTES / PAGE];
    if (mincore(const_cast<unsigned char*>(start), size, vector) != 0) return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < size / PAGE; ++i) n += vector[i] & 1;
    return n;
}

TEST(TableAhead, SmallTableIsLeftToTheWrites) {
    ASSERT_EQ(sysconf(_SC_PAGESIZE), static_cast<long>(PAGE));
    platform::back_table_ahead(small_table, sizeof small_table);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(resident_pages(small_table, sizeof small_table), 0u);
}

alignas(PAGE) unsigned char probe[PAGE];

TEST(TableAhead, BacksEveryPageAndKeepsWhatIsWritten) {
    ASSERT_EQ(sysconf(_SC_PAGESIZE), static_cast<long>(PAGE));
    if (madvise(probe, PAGE, MADV_POPULATE_WRITE) != 0) GTEST_SKIP() << "this kernel cannot back pages ahead";
    ASSERT_EQ(resident_pages(table, TABLE_BYTES), 0u) << "the table must start untouched";
    // Huge pages would back the neighbours of a page too: off for the whole
    // table, then asked for again by the helper inside the range it gets.
    madvise(table, TABLE_BYTES, MADV_NOHUGEPAGE);
    // One byte short of a page at each end: the helper keeps to whole pages
    // inside the range it is given.
    platform::back_table_ahead(table + 1, TABLE_BYTES - 2);
    for (std::size_t i = 0; i < WRITTEN_BYTES; ++i) table[i] = static_cast<unsigned char>(i * 7 + 1);

    const std::size_t inner_pages = TABLE_BYTES / PAGE - 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (resident_pages(table + PAGE, TABLE_BYTES - 2 * PAGE) < inner_pages &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(resident_pages(table + PAGE, TABLE_BYTES - 2 * PAGE), inner_pages);
    EXPECT_EQ(resident_pages(table + TABLE_BYTES - PAGE, PAGE), 0u) << "the partial last page";

    std::size_t changed = 0;
    for (std::size_t i = 0; i < WRITTEN_BYTES; ++i) changed += table[i] != static_cast<unsigned char>(i * 7 + 1);
    for (std::size_t i = WRITTEN_BYTES; i < TABLE_BYTES; ++i) changed += table[i] != 0;
    EXPECT_EQ(changed, 0u);
}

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

// A fresh mapping of SIZE bytes handed to the helper, in a process of its
// own (the helper acts once per process): exits 0 when the mapping is then
// marked for huge pages, 1 when not.
[[noreturn]] void back_fresh_table(std::size_t size) {
    void* const table = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (table == MAP_FAILED) std::_Exit(2);
    platform::back_table_ahead(table, size);
    std::_Exit(marked_for_huge_pages(static_cast<unsigned char*>(table) + size / 2) ? 0 : 1);
}

TEST(TableAheadDeathTest, TableOfTwoMebibytesIsAskedForHugePages) {
    if (!kernel_has_huge_pages()) GTEST_SKIP() << "this kernel has no transparent huge pages";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(back_fresh_table(std::size_t{2} << 20), testing::ExitedWithCode(0), "");
    // The helper's own size, and the largest table's.
    EXPECT_EXIT(back_fresh_table(std::size_t{4} << 20), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(back_fresh_table((std::size_t{8386561}) * 8), testing::ExitedWithCode(0), "");
}

TEST(TableAheadDeathTest, SmallerTableIsNotAskedForHugePages) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(back_fresh_table((std::size_t{2} << 20) - PAGE), testing::ExitedWithCode(1), "");
}

constexpr std::size_t HUGE = platform::HUGE_PAGE_BYTES;

// Whether any page of the SIZE bytes at ADDRESS is mapped.
bool mapped(const void* address, std::size_t size) {
    static unsigned char vector[TABLE_BYTES / PAGE];
    return !(mincore(const_cast<void*>(address), size, vector) != 0 && errno == ENOMEM);
}

TEST(BlockMemory, StartsOnAHugePageAndHoldsNothingBeyondItsBytes) {
    constexpr std::size_t SIZE = 2 * HUGE;
    auto* const block = static_cast<unsigned char*>(platform::block_memory(SIZE));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % HUGE, 0u);
    // The room taken to slide the block behind its end is given back.
    EXPECT_FALSE(mapped(block + SIZE, PAGE));
    if (kernel_has_huge_pages()) {
        EXPECT_TRUE(marked_for_huge_pages(block + SIZE / 2));
    }
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < SIZE; ++i) nonzero += block[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    block[SIZE - 1] = 1;
    platform::release_block_memory(block, SIZE);
    EXPECT_FALSE(mapped(block, SIZE));
}

// The address space this process holds, from /proc/self/status.
std::size_t address_space_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// Under a limit that holds one block of SIZE and not the room to align it:
// exits 0 when that block is given and a second one is refused.
[[noreturn]] void block_without_room(std::size_t size) {
    const std::size_t held = address_space_bytes();
    if (held == 0) std::_Exit(2);
    const rlimit limit{held + size + HUGE / 2, held + size + HUGE / 2};
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    void* const block = platform::block_memory(size);
    if (block == nullptr) std::_Exit(1);
    static_cast<unsigned char*>(block)[size - 1] = 1;
    std::_Exit(platform::block_memory(size) == nullptr ? 0 : 1);
}

TEST(BlockMemoryDeathTest, UnderAnAddressSpaceLimitTheBlockGoesWithoutTheRoom) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(block_without_room(HUGE), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace unit
