// The Linux-only part of the POSIX layer: a table's pages asked for as huge
// pages, blocks placed where huge pages can back them, and the helper that
// backs a table ahead of the writes. Where the system headers lack a request
// (MADV_POPULATE_WRITE before Linux 5.14, or another system), that step is
// left out: the writes fault the pages in themselves.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

namespace {

// Below this a thread costs more than the zero-filling it would move.
constexpr std::size_t AHEAD_BYTES_MIN = std::size_t{4} << 20;

// The whole pages inside TABLE .. TABLE + SIZE; empty when there are none.
struct Pages {
    std::uintptr_t first;
    std::uintptr_t end;
};
Pages whole_pages(void* table, std::size_t size) {
    const long page_bytes = sysconf(_SC_PAGESIZE);
    if (page_bytes <= 0) return {0, 0};
    const auto page = static_cast<std::uintptr_t>(page_bytes);
    const auto first = (reinterpret_cast<std::uintptr_t>(table) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(table) + size) / page * page;
    return end > first ? Pages{first, end} : Pages{0, 0};
}

// Transparent huge pages for the table: one fault and one TLB entry for
// each 2 MiB instead of 512 of each. The kernel uses one where a whole
// aligned 2 MiB lies in the range and it has one free, small pages
// elsewhere; the table still takes the memory of its written pages and no
// more, since it is written front to back. Refused by a kernel without huge
// pages, and of no effect where they are set to "never": then small pages
// stay.
void ask_for_huge_pages(const Pages& pages) {
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(pages.first), pages.end - pages.first, MADV_HUGEPAGE);
#else
    (void)pages;
#endif
}

#if defined(MADV_POPULATE_WRITE)

// The helper calls one system call; the stack also holds the thread's own
// record, which the system puts at its top. Static, so that starting the
// helper allocates nothing.
constexpr std::size_t AHEAD_STACK_BYTES = 64 * 1024;
alignas(4096) unsigned char ahead_stack[AHEAD_STACK_BYTES];
Pages ahead{0, 0};

void* back_pages(void*) {
    // Faults the pages in as a write would, without writing: the caller may
    // be storing into them meanwhile. A system that lacks the request
    // refuses it, and the writes fault the pages in themselves.
    madvise(reinterpret_cast<void*>(ahead.first), ahead.end - ahead.first, MADV_POPULATE_WRITE);
    return nullptr;
}

void start_helper(const Pages& pages) {
    ahead = pages;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return;
    // Every signal stays with the main thread, whose handlers and stacks
    // are set up for them.
    sigset_t all, kept;
    sigfillset(&all);
    pthread_t helper;
    if (pthread_attr_setstack(&attributes, ahead_stack, sizeof ahead_stack) == 0 &&
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED) == 0 &&
        pthread_sigmask(SIG_SETMASK, &all, &kept) == 0) {
        pthread_create(&helper, &attributes, back_pages, nullptr);
        pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    }
    pthread_attr_destroy(&attributes);
}

#else

void start_helper(const Pages&) {}

#endif

}  // namespace

void* block_memory(std::size_t size) {
    // A huge page backs only a whole aligned 2 MiB of a mapping, and a
    // mapping starts on a small page: room for sliding the block to the next
    // boundary is taken with it and given back at once. Where that room does
    // not fit under an address-space limit, the block goes without.
    void* taken = size <= SIZE_MAX - HUGE_PAGE_BYTES
                      ? mmap(nullptr, size + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : MAP_FAILED;
    if (taken == MAP_FAILED) {
        taken = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return taken == MAP_FAILED ? nullptr : taken;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(taken);
    const std::uintptr_t block = (start + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    const std::uintptr_t end = block + size;
    if (block > start) munmap(taken, block - start);
    munmap(reinterpret_cast<void*>(end), start + size + HUGE_PAGE_BYTES - end);
    ask_for_huge_pages({block, end});
    return reinterpret_cast<void*>(block);
}

void release_block_memory(void* block, std::size_t size) { munmap(block, size); }

void back_table_ahead(void* table, std::size_t size) {
    static bool done = false;
    if (done || size < HUGE_PAGE_BYTES) return;
    done = true;
    const Pages pages = whole_pages(table, size);
    if (pages.end == pages.first) return;
    // Before the helper starts, so that it backs the table with huge pages.
    ask_for_huge_pages(pages);
    if (size >= AHEAD_BYTES_MIN) start_helper(pages);
}

}  // namespace platform
