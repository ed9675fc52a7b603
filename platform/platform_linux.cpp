// The Linux-only part of the POSIX layer: the helper that backs a table's
// pages ahead of the writes. Where the system headers lack the request
// (before Linux 5.14, or another system), backing ahead does nothing and the
// writes fault the pages in themselves.
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

#if defined(MADV_POPULATE_WRITE)

namespace {

// Below this a thread costs more than the zero-filling it would move.
constexpr std::size_t AHEAD_BYTES_MIN = std::size_t{4} << 20;
// The helper calls one system call; the stack also holds the thread's own
// record, which the system puts at its top. Static, so that starting the
// helper allocates nothing.
constexpr std::size_t AHEAD_STACK_BYTES = 64 * 1024;
alignas(4096) unsigned char ahead_stack[AHEAD_STACK_BYTES];
void* ahead_start = nullptr;
std::size_t ahead_size = 0;

void* back_pages(void*) {
    // Faults the pages in as a write would, without writing: the caller may
    // be storing into them meanwhile. A system that lacks the request
    // refuses it, and the writes fault the pages in themselves.
    madvise(ahead_start, ahead_size, MADV_POPULATE_WRITE);
    return nullptr;
}

}  // namespace

void back_table_ahead(void* table, std::size_t size) {
    static bool started = false;
    if (started || size < AHEAD_BYTES_MIN) return;
    started = true;
    const long page_bytes = sysconf(_SC_PAGESIZE);
    if (page_bytes <= 0) return;
    const auto page = static_cast<std::uintptr_t>(page_bytes);
    const auto first = (reinterpret_cast<std::uintptr_t>(table) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(table) + size) / page * page;
    if (end <= first) return;
    ahead_start = reinterpret_cast<void*>(first);
    ahead_size = end - first;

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

void back_table_ahead(void*, std::size_t) {}

#endif

}  // namespace platform
