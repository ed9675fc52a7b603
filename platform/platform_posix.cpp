// POSIX implementation of the platform layer.
//
// Only a regular file is judged: an input that is a directory, a named pipe,
// a socket or a device (after links are followed) cannot be opened (code 5),
// so that nothing a contestant leaves in the run directory can make a read
// wait or never end. No sharing is an exclusive flock taken at once after the
// open: a file that another of the checker's files or another process holds
// so cannot be opened (code 5). The report is never reached through a link:
// a symbolic link named "report" is refused, and so is a file with a second
// name, before anything is locked or cut. It is opened without truncation,
// locked, and only then cut, so a file held elsewhere is never cut. An
// existing report with no write permission bits at all is refused even for
// root, as a read-only file is on Windows.
#include "platform/platform.h"
// The capture build keeps the functions marked MSTCHECK_SYSTEM as system_*.
#include "platform/capture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

extern "C" char __executable_start;

namespace platform {
namespace {

int argument_count = 0;
char** arguments = nullptr;
FaultHandler fault_handler = nullptr;

constexpr std::size_t FAULT_STACK_BYTES = 64 * 1024;
alignas(16) unsigned char fault_stack[FAULT_STACK_BYTES];

// ENOENT says nothing of which part is missing; a name whose directory part
// does not exist is a missing path (3), not a missing file (2).
std::uint16_t missing_code(const char* name) {
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr || slash == name) return io::FILE_NOT_FOUND;
    char directory[256];
    const std::size_t size = static_cast<std::size_t>(slash - name);
    if (size >= sizeof directory) return io::PATH_NOT_FOUND;
    std::memcpy(directory, name, size);
    directory[size] = '\0';
    struct stat st;
    return stat(directory, &st) == 0 && S_ISDIR(st.st_mode) ? io::FILE_NOT_FOUND : io::PATH_NOT_FOUND;
}

std::uint16_t code_from_errno(int e, const char* name) {
    switch (e) {
        case ENOENT: return missing_code(name);
        case ENOTDIR: return io::PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return io::TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EWOULDBLOCK:
        case EISDIR:
        case ETXTBSY:
        case ENXIO:
        case ELOOP:  // the report is a symbolic link, which it is never opened through
            return io::ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return io::DISK_FULL;
        case EROFS: return io::WRITE_PROTECTED;
        case EIO: return io::GENERAL_FAILURE;
        default: return e != 0 ? static_cast<std::uint16_t>(e) : io::GENERAL_FAILURE;
    }
}

// Gives the handle up with CODE when the exclusive lock cannot be had.
bool lock_exclusively(int fd, std::uint16_t& code) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    code = code_from_errno(errno, "");
    ::close(fd);
    return false;
}

// Opens are made with O_NONBLOCK so that a named pipe cannot make them wait;
// reads and writes afterwards wait as usual.
void make_blocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

void on_signal(int signal_number, siginfo_t*, void* context) {
    const void* pc = nullptr;
#if defined(__x86_64__)
    pc = reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    pc = reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
#else
    (void)context;
#endif
    const std::uint16_t number = signal_number == SIGFPE ? 200 : signal_number == SIGILL ? 218 : 216;
    fault_handler(number, pc);
}

void route_processor_faults() {
    stack_t alternate{};
    alternate.ss_sp = fault_stack;
    alternate.ss_size = FAULT_STACK_BYTES;
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = on_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(s, &action, nullptr);
}

}  // namespace

void start(int argc, char** argv, FaultHandler on_fault) {
    argument_count = argc;
    arguments = argv;
    fault_handler = on_fault;
    // A diagnostic written to a closed pipe is lost; the status must not be.
    std::signal(SIGPIPE, SIG_IGN);
    // Under a file-size limit a write is refused with EFBIG instead of
    // ending the process: the report's write then counts as a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    route_processor_faults();
}

void MSTCHECK_SYSTEM(command_argument)(int i, char (&out)[256]) {
    const char* text = i < argument_count ? arguments[i] : "";
    std::size_t n = 0;
    for (; n < sizeof out - 1 && text[n] != '\0'; ++n) out[n] = text[n];
    out[n] = '\0';
}

bool file_exists(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 && !S_ISDIR(st.st_mode);
}

Handle open_for_reading(const char* name, std::uint16_t& code) {
    // Without O_NONBLOCK the open of a named pipe would wait for a writer
    // that may never come; O_NOCTTY keeps a terminal from becoming ours.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        code = code_from_errno(errno, name);
        return NO_HANDLE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        code = io::ACCESS_DENIED;
        return NO_HANDLE;
    }
    make_blocking(fd);
    return lock_exclusively(fd, code) ? fd : NO_HANDLE;
}

Handle MSTCHECK_SYSTEM(create_for_writing)(const char* name, std::uint16_t& code) {
    // O_NONBLOCK: a report that is a named pipe with no reader is refused at
    // once instead of waiting. O_NOFOLLOW on every open: a link planted in
    // the run directory must not lead the verdict into another file, and
    // O_EXCL alone would still follow a dangling one.
    constexpr int WRITING = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
    int fd = ::open(name, WRITING);
    bool existed = fd >= 0;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name, WRITING | O_CREAT | O_EXCL, 0666);
        // Made by another process between the two opens: treat it as existing.
        if (fd < 0 && errno == EEXIST) {
            fd = ::open(name, WRITING);
            existed = fd >= 0;
        }
    }
    if (fd < 0) {
        code = code_from_errno(errno, name);
        return NO_HANDLE;
    }
    make_blocking(fd);
    struct stat st;
    // A second name is a hard link to some other file, a jury's perhaps,
    // which cutting the report would cut too.
    if (existed && (fstat(fd, &st) != 0 || (st.st_mode & 0222) == 0 || st.st_nlink > 1)) {
        ::close(fd);
        code = io::ACCESS_DENIED;
        return NO_HANDLE;
    }
    if (!lock_exclusively(fd, code)) return NO_HANDLE;
    if (existed && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        code = code_from_errno(errno, name);
        ::close(fd);
        return NO_HANDLE;
    }
    return fd;
}

std::int32_t read(Handle h, unsigned char* to, std::int32_t size, std::uint16_t& code) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(h), to, static_cast<std::size_t>(size));
        if (n >= 0) return static_cast<std::int32_t>(n);
        if (errno == EINTR) continue;
        if (errno != EPIPE) code = code_from_errno(errno, "");
        return 0;
    }
}

bool MSTCHECK_SYSTEM(write)(Handle h, const unsigned char* from, std::int32_t size) {
    if (size == 0) return true;
    const ssize_t n = ::write(static_cast<int>(h), from, static_cast<std::size_t>(size));
    return n == size;
}

void MSTCHECK_SYSTEM(close)(Handle h) { ::close(static_cast<int>(h)); }

bool tell(Handle h, std::int64_t& offset) {
    const off_t at = lseek(static_cast<int>(h), 0, SEEK_CUR);
    offset = at;
    return at >= 0;
}

bool seek(Handle h, std::int64_t offset) {
    return lseek(static_cast<int>(h), static_cast<off_t>(offset), SEEK_SET) == offset;
}

void MSTCHECK_SYSTEM(write_standard_output)(const char* text, std::int32_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, text, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::int32_t>(n);
    }
}

void* zeroed_memory(std::size_t size) {
    void* const memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

[[noreturn]] void MSTCHECK_SYSTEM(exit_process)(std::int32_t status) { _exit(status); }

std::uint32_t code_position(const void* address) {
    // Relative to the start of the image, so that the same place prints the
    // same value on every run, whatever the address-space layout.
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto base = reinterpret_cast<std::uintptr_t>(&__executable_start);
    return static_cast<std::uint32_t>(at >= base ? at - base : at);
}

}  // namespace platform
