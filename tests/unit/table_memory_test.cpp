// The memory of the edge table and of the jury's blocks. A table is taken
// zeroed as its writes reach it, with no thread beside them. A block holds
// no more address space than its bytes, also where an address-space limit
// leaves no room to align it. Where blocks lie and which pages they are
// asked for is tuning, which bench-table-memory checks.
#include <errno.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "textio/runtime.h"

namespace unit {
namespace {

constexpr std::size_t PAGE = 4096;
constexpr std::size_t LARGEST_TABLE_BYTES = std::size_t{8386561} * 8;

std::size_t threads_of_this_process() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Run in a process of its own, so that no thread of the test framework
// counts: exits 0 when the largest table is zero, with no page of it
// resident before its writes and no thread started for it.
[[noreturn]] void take_largest_table() {
    const std::size_t threads = threads_of_this_process();
    auto* const table = static_cast<unsigned char*>(textio::take_table(LARGEST_TABLE_BYTES));
    if (table == nullptr) std::_Exit(2);
    if (threads_of_this_process() != threads) std::_Exit(7);
    unsigned char resident[1];
    if (mincore(table + LARGEST_TABLE_BYTES / 2 / PAGE * PAGE, PAGE, resident) != 0 || (resident[0] & 1) != 0)
        std::_Exit(5);
    for (std::size_t i = 0; i < LARGEST_TABLE_BYTES; i += PAGE)
        if (table[i] != 0) std::_Exit(6);
    std::_Exit(0);
}

TEST(TableMemoryDeathTest, LargestTableIsABlockTakenAsItIsWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(take_largest_table(), testing::ExitedWithCode(0), "");
}

// A table below a huge page takes only its own pages: no block, no room.
TEST(TableMemory, SmallTableIsNoBlock) {
    auto* const table = static_cast<unsigned char*>(textio::take_table(3 * 8));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0] | table[23], 0);
    munmap(table, 3 * 8);
}

constexpr std::size_t HUGE = platform::HUGE_PAGE_BYTES;

// Whether any page of the SIZE bytes at ADDRESS is mapped.
bool mapped(const void* address, std::size_t size) {
    std::vector<unsigned char> vector(size / PAGE + 1);
    return !(mincore(const_cast<void*>(address), size, vector.data()) != 0 && errno == ENOMEM);
}

TEST(BlockMemory, HoldsNothingBeyondItsBytes) {
    constexpr std::size_t SIZE = 2 * HUGE;
    auto* const block = static_cast<unsigned char*>(platform::block_memory(SIZE));
    ASSERT_NE(block, nullptr);
    // The room taken to slide the block behind its end is given back.
    EXPECT_FALSE(mapped(block + SIZE, PAGE));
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
