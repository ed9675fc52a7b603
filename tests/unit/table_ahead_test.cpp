// The helper that backs the edge table ahead of the writes: it must make
// every page of the table resident, and it must never change a byte, not
// even one that the caller stores while it runs.
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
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
    // With large pages the kernel would back the neighbours of a page too.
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

}  // namespace
}  // namespace unit
