// The Linux-only part of the POSIX layer: blocks placed where huge pages
// can back them, and asked for them. Where the system headers lack the
// request, or huge pages are set to "never", the block has small pages.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

namespace {

// Transparent huge pages for the block: one fault and one TLB entry for
// each 2 MiB instead of 512 of each. The block still takes the memory of
// its written pages and no more, since it is written front to back.
void ask_for_huge_pages(std::uintptr_t first, std::uintptr_t end) {
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)first;
    (void)end;
#endif
}

}  // namespace

void* block_memory(std::size_t size) {
    // A huge page backs only a whole aligned 2 MiB of a mapping, and a
    // mapping starts on a small page: room for sliding the block to the next
    // boundary is taken with it and given back at once. Where that room does
    // not fit under an address-space limit, the block goes without.
    void* taken = size <= SIZE_MAX - HUGE_PAGE_BYTES ? mmap(nullptr, size + HUGE_PAGE_BYTES, PROT_READ | PROT_WRITE,
                                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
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
    ask_for_huge_pages(block, end);
    return reinterpret_cast<void*>(block);
}

void release_block_memory(void* block, std::size_t size) { munmap(block, size); }

}  // namespace platform
