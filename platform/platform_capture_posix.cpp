// The adapter's own means of capture.h on POSIX systems, and the blocks of
// platform.h for the capture build.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/capture.h"

namespace platform {

// Plain pages, by mmap alone: the calls that would place a block for huge
// pages and ask for them (munmap of the room around it, madvise) are ones a
// judge's sandbox may refuse. The writes fault the pages in themselves.
void* block_memory(std::size_t size) { return zeroed_memory(size); }

void release_block_memory(void* block, std::size_t size) { munmap(block, size); }

}  // namespace platform

namespace platform::capture {

Handle standard_input() { return STDIN_FILENO; }
Handle standard_output() { return STDOUT_FILENO; }

bool standard_stream_open(StandardStream stream) {
    return fcntl(static_cast<int>(stream), F_GETFD) != -1 || errno != EBADF;
}

Handle open_judge_file(const char* name, std::uint16_t& code) {
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
    if (fd < 0) code = io::ACCESS_DENIED;
    return fd < 0 ? NO_HANDLE : fd;
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform::capture
