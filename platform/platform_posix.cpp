// POSIX implementation of the platform layer.
//
// Only a regular file is judged: an input that is a directory, a named pipe,
// a socket, a device (after links are followed) or a file that the kernel
// makes up (procfs, sysfs and their kin) cannot be opened (code 5), so that
// nothing a contestant leaves in the run directory can make a read wait or
// never end.
//
// Inputs are shared among readers: a shared flock, taken at once after the
// open, lets any number of checkers read one test file while none can hold
// it exclusively; a file so held cannot be opened (code 5). Within one run a
// file is held once: a second open of the same file, by whatever name, is
// refused (code 5), found by its device and inode.
//
// The report is always a file this run created. What stands under its name
// is looked at without following it: a link, a second name, a directory, a
// pipe, a socket, a device, a file with no write permission bits (refused
// even for root, as a read-only file is on Windows) or a file that is held
// (by this run or under another's lock) is refused with code 5 and left as
// it was; any other file is removed by name, and the report is created with
// O_EXCL and O_NOFOLLOW, so that a name taken meanwhile is refused too.
#include "platform/platform.h"
// The capture build keeps the functions marked MSTCHECK_SYSTEM as system_*.
#include "platform/capture.h"

#include "platform/held_files.h"
#include "platform/replacement_name.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/syscall.h>
#include <sys/vfs.h>
#endif
#include <ucontext.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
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
    char directory[NAME_MAX_BYTES + 1];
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
        // ENOLCK: the kernel has no memory left for a lock record.
        case ENOMEM:
        case ENOLCK: return io::NOT_ENOUGH_MEMORY;
        case EACCES:
        case EPERM:
        case EWOULDBLOCK:
        case EISDIR:
        case ETXTBSY:
        case ENXIO:
        case ELOOP: return io::ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return io::DISK_FULL;
        case EROFS: return io::WRITE_PROTECTED;
        case EIO: return io::GENERAL_FAILURE;
        default: return e != 0 ? static_cast<std::uint16_t>(e) : io::GENERAL_FAILURE;
    }
}

// A step of the open path whose failure on its own would refuse the file
// (OTHERWISE) tells a shortage as a shortage instead.
std::uint16_t shortage_or(int e, std::uint16_t otherwise) {
    const std::uint16_t code = code_from_errno(e, "");
    return io::is_shortage(code) ? code : otherwise;
}

// A sandbox's filter may answer a lock with a refusal of its own (isolate:
// ENOSYS for flock), and some file systems have none: no lock to be had is
// no lock, never a file held elsewhere.
bool no_locks_here(int e) { return e == ENOSYS || e == EPERM || e == EINVAL || e == EOPNOTSUPP; }

// True when FD is locked, or when the system has no locks for it; gives the
// handle up with CODE when another holds the lock.
bool lock(int fd, int how, std::uint16_t& code) {
    if (flock(fd, how | LOCK_NB) == 0 || no_locks_here(errno)) return true;
    code = code_from_errno(errno, "");
    ::close(fd);
    return false;
}

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};
HeldFiles<int, FileIdentity> held;

FileIdentity identity_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

#if defined(__linux__)
// File systems whose files the kernel makes up as they are read: such a file
// can pass for a regular one and yet never end, or fail in odd ways. FD is a
// regular file: made_up for one of them, unknown with CODE for a file system
// that cannot be told.
Kind file_or_made_up(int fd, std::uint16_t& code) {
    constexpr unsigned long MADE_UP[] = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x64626720,  // debugfs
        0x74726163,  // tracefs
        0x73636673,  // securityfs
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0xcafe4a11,  // bpf
        0x62656570,  // configfs
        0x6165676c,  // pstore
        0xde5e81e4,  // efivarfs
        0x65735543,  // fusectl
        0x42494e4d,  // binfmt_misc
        0xf97cff8c,  // selinuxfs
        0x43415d53,  // smackfs
        0x6e736673,  // nsfs
        0x67596969,  // rpc_pipefs
        0x6e667364,  // nfsd
        0x19800202,  // mqueue
    };
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) {
        code = shortage_or(errno, io::ACCESS_DENIED);
        return Kind::unknown;
    }
    for (const unsigned long type : MADE_UP)
        if (static_cast<unsigned long>(fs.f_type) == type) return Kind::made_up;
    return Kind::file;
}
#else
Kind file_or_made_up(int, std::uint16_t&) { return Kind::file; }
#endif

Kind kind_of(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return Kind::file;
    if (S_ISDIR(st.st_mode)) return Kind::directory;
    if (S_ISFIFO(st.st_mode)) return Kind::pipe;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return Kind::device;
    if (S_ISSOCK(st.st_mode)) return Kind::socket;
    return Kind::unknown;
}

// What AT, a descriptor of a look (O_PATH) or of an open, shows, into ST;
// files of made-up file systems told apart in the plain build only, since
// the judge owns the adapters' files.
Kind kind_at(int at, struct stat& st, std::uint16_t& code) {
    if (fstat(at, &st) != 0) {
        code = shortage_or(errno, io::ACCESS_DENIED);
        return Kind::unknown;
    }
    const Kind kind = kind_of(st);
    if (kind == Kind::unknown) code = io::ACCESS_DENIED;
    if (kind != Kind::file || JUDGE_OWNS_FILES) return kind;
    return file_or_made_up(at, code);
}

// A name that leads to nothing, or whose folder part does, is missing; any
// other failure to look says only that the system cannot tell.
Kind missing_or_unknown(int e) { return e == ENOENT || e == ENOTDIR ? Kind::missing : Kind::unknown; }

// What NAME leads to, links followed, into LOOK.
void follow(const char* name, Look& look) {
#if defined(O_PATH)
    const int at = ::open(name, O_PATH | O_CLOEXEC);
    if (at < 0) {
        look.code = code_from_errno(errno, name);
        look.what = missing_or_unknown(errno);
        return;
    }
    struct stat st;
    look.what = kind_at(at, st, look.code);
    ::close(at);
#else
    struct stat st;
    if (stat(name, &st) != 0) {
        look.code = code_from_errno(errno, name);
        look.what = missing_or_unknown(errno);
        return;
    }
    look.what = kind_of(st);
    if (look.what == Kind::unknown) look.code = io::ACCESS_DENIED;
#endif
}

// The look at NAME, with OWN what the name itself shows (not followed).
Look look_with(const char* name, struct stat& own) {
    Look look;
    if (lstat(name, &own) != 0) {
        look.code = code_from_errno(errno, name);
        look.what = missing_or_unknown(errno);
        return look;
    }
    look.link = S_ISLNK(own.st_mode);
    follow(name, look);
    return look;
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

StartDirectory start(int argc, char** argv, FaultHandler on_fault) {
    argument_count = argc;
    arguments = argv;
    fault_handler = on_fault;
    // A diagnostic written to a closed pipe is lost; the status must not be.
    std::signal(SIGPIPE, SIG_IGN);
    // Under a file-size limit a write is refused with EFBIG instead of
    // ending the process: the report's write then counts as a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    route_processor_faults();
    return StartDirectory::given;
}

bool MSTCHECK_SYSTEM(command_argument)(int i, char (&out)[NAME_MAX_BYTES + 1]) {
    const char* text = i < argument_count ? arguments[i] : "";
    std::size_t n = 0;
    for (; n < sizeof out - 1 && text[n] != '\0'; ++n) out[n] = text[n];
    out[n] = '\0';
    return text[n] == '\0';
}

#if defined(MSTCHECK_CAPTURE)
std::int32_t system_command_argument_count() { return argument_count > 1 ? argument_count - 1 : 0; }
#endif

Look look(const char* name) {
    struct stat own;
    return look_with(name, own);
}

#if !defined(MSTCHECK_CAPTURE)
void contestant_output_is(const char*) {}
#endif

bool MSTCHECK_SYSTEM(file_exists)(const char* name) {
    struct stat st;
    // A look that fails for want of memory says nothing of the name.
    if (stat(name, &st) != 0) return shortage_or(errno, 0) != 0;
    return !S_ISDIR(st.st_mode);
}

namespace {

#if defined(O_PATH)
// Code 0 when AT, a look at a name, shows a regular file, and in the plain
// checker one on a real file system.
std::uint16_t refusal_of_look(int at, struct stat& st) {
    std::uint16_t code = 0;
    const Kind kind = kind_at(at, st, code);
    return kind == Kind::file ? 0 : kind == Kind::unknown ? code : io::ACCESS_DENIED;
}

// Opens for reading the very file that the look AT shows: its /proc/self/fd
// entry reaches that inode and no other, whatever its name has become since.
// -1 with CODE when it cannot be opened, and with CODE 0 where no /proc is
// mounted to reach it by.
int reopen_look(int at, std::uint16_t& code) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "/proc/self/fd/%d", at);
    // O_NONBLOCK and O_NOCTTY as for any open, though the look showed a
    // regular file.
    const int fd = ::open(entry, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    code = fd >= 0 || errno == ENOENT ? 0 : code_from_errno(errno, entry);
    return fd;
}
#endif

// What NAME leads to, links followed, looked at before anything is opened:
// an O_PATH descriptor opens no device, allocates no terminal and waits for
// no writer. False with CODE unless it is a regular file, and in the plain
// checker one on a real file system. THROUGH, when given, takes the file
// looked at opened through the look where /proc is mounted, so that no
// rename of the name can come between; it is left as it was elsewhere.
bool looks_readable(const char* name, struct stat& st, int* through, std::uint16_t& code) {
#if defined(O_PATH)
    const int at = ::open(name, O_PATH | O_CLOEXEC);
    if (at < 0) {
        code = code_from_errno(errno, name);
        return false;
    }
    code = refusal_of_look(at, st);
    if (code == 0 && through != nullptr) *through = reopen_look(at, code);
    ::close(at);
#else
    if (stat(name, &st) != 0) {
        code = code_from_errno(errno, name);
        return false;
    }
    code = S_ISREG(st.st_mode) ? 0 : io::ACCESS_DENIED;
#endif
    return code == 0;
}

// Opens the file that NAME leads to once it is known to be one to read, and
// only that file: -1 with CODE when the name leads to none. The plain checker
// opens it through its look where it can; the adapters, whose judge owns the
// files, and a system without /proc open the name and compare. A jury tool
// replaces a test's file by a rename, which can fall between the look and
// that open: the name is then looked at again, a few times at most, so that a
// name that keeps changing is refused rather than followed for ever.
int open_looked_at(const char* name, struct stat& st, std::uint16_t& code) {
    constexpr int LOOKS_MAX = 8;
    for (int look = 0; look < LOOKS_MAX; ++look) {
        struct stat seen;
        int through = -1;
        if (!looks_readable(name, seen, JUDGE_OWNS_FILES ? nullptr : &through, code)) return -1;
        if (through >= 0) {
            st = seen;
            return through;
        }
        // O_NONBLOCK and O_NOCTTY still, for a name that something gave to a
        // pipe or a terminal since it was looked at: the open must not wait,
        // nor a terminal become ours.
        const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            code = code_from_errno(errno, name);
            return -1;
        }
        // A file that cannot be told for want of memory is a shortage; one
        // that is not the file looked at is looked at again.
        const bool told = fstat(fd, &st) == 0;
        if (told && identity_of(st) == identity_of(seen)) return fd;
        code = told ? 0 : shortage_or(errno, 0);
        ::close(fd);
        if (code != 0) return -1;
    }
    code = io::ACCESS_DENIED;
    return -1;
}

// A jury tool replaces a whole test folder by exchanging it with a new one
// (mstgen), which never brings an old version back under the name. The
// task input and the reference answer of one folder are opened between two
// looks at the folder's name that find the same folder: both files are then
// of that version. Where the name reaches another folder by the time the
// answer is opened, the test was replaced between the two opens, and the
// input is opened again. The looks are by name, so that the opens take the
// descriptors they always took.
struct OneTest {
    char folder[NAME_MAX_BYTES + 1] = {};
    char first[NAME_MAX_BYTES + 1] = {};
    char second[NAME_MAX_BYTES + 1] = {};
    bool paired = false, first_tried = false, second_tried = false, opening_first = false;
    int first_handle = -1;
    FileIdentity first_identity{}, folder_seen{};
};
OneTest one_test;

// The folder part of NAME, "." for none, into FOLDER.
void folder_of(const char* name, char (&folder)[NAME_MAX_BYTES + 1]) {
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
        return;
    }
    const auto size = slash == name ? std::size_t{1} : static_cast<std::size_t>(slash - name);
    std::memcpy(folder, name, size);
    folder[size] = '\0';
}

// False when the folder cannot be looked at: the open by name then decides.
bool folder_now(FileIdentity& seen) {
    struct stat st;
    if (stat(one_test.folder, &st) != 0) return false;
    seen = identity_of(st);
    return true;
}

bool folder_still(const FileIdentity& seen) {
    FileIdentity now{};
    return folder_now(now) && now == seen;
}

// A replacement of the test came between the looks at the folder's name
// every time: refused rather than followed for ever.
constexpr int FOLDER_LOOKS_MAX = 8;

int open_first(const char* name, struct stat& st, std::uint16_t& code) {
    for (int look = 0; look < FOLDER_LOOKS_MAX; ++look) {
        if (!folder_now(one_test.folder_seen)) return open_looked_at(name, st, code);
        const int fd = open_looked_at(name, st, code);
        if (folder_still(one_test.folder_seen)) return fd;
        if (fd >= 0) ::close(fd);
    }
    code = io::ACCESS_DENIED;
    return -1;
}

// The held first file replaced by what its name leads to now, under the
// same handle: the textio file bound to it reads the new one. False with
// CODE when that cannot be opened or locked, or is held by another name.
bool reopen_first(std::uint16_t& code) {
    struct stat st;
    const int fd = open_looked_at(one_test.first, st, code);
    if (fd < 0) return false;
    make_blocking(fd);
    held.forget(one_test.first_handle);
    const bool again = held.holds(identity_of(st));
    if (again) {
        ::close(fd);
        code = io::ACCESS_DENIED;
    }
    if (again || !lock(fd, LOCK_SH, code)) {
        held.add(one_test.first_handle, one_test.first_identity);
        return false;
    }
    dup2(fd, one_test.first_handle);
    ::close(fd);
    one_test.first_identity = identity_of(st);
    held.add(one_test.first_handle, one_test.first_identity);
    return true;
}

// The second file of the test, from the version of the folder that the
// first came from; the first opened again when the folder was replaced
// since.
int open_second(const char* name, struct stat& st, std::uint16_t& code) {
    for (int look = 0; look < FOLDER_LOOKS_MAX; ++look) {
        FileIdentity now{};
        if (!folder_now(now)) return open_looked_at(name, st, code);
        if (!(now == one_test.folder_seen)) {
            if (!reopen_first(code)) {
                if (folder_still(now)) return -1;
                continue;
            }
            one_test.folder_seen = now;
        }
        const int fd = open_looked_at(name, st, code);
        if (folder_still(now)) return fd;
        if (fd >= 0) ::close(fd);
    }
    code = io::ACCESS_DENIED;
    return -1;
}

int open_named(const char* name, struct stat& st, std::uint16_t& code) {
    if (one_test.paired && !one_test.first_tried && std::strcmp(name, one_test.first) == 0) {
        one_test.first_tried = one_test.opening_first = true;
        return open_first(name, st, code);
    }
    if (one_test.first_handle >= 0 && !one_test.second_tried && std::strcmp(name, one_test.second) == 0) {
        one_test.second_tried = true;
        return open_second(name, st, code);
    }
    return open_looked_at(name, st, code);
}

}  // namespace

void read_as_one_test(const char* first, const char* second) {
    if (JUDGE_OWNS_FILES) return;
    char second_folder[NAME_MAX_BYTES + 1];
    folder_of(first, one_test.folder);
    folder_of(second, second_folder);
    if (std::strcmp(one_test.folder, second_folder) != 0) return;
    std::strcpy(one_test.first, first);
    std::strcpy(one_test.second, second);
    one_test.paired = true;
}

Handle MSTCHECK_SYSTEM(open_for_reading)(const char* name, std::uint16_t& code) {
    struct stat st;
    one_test.opening_first = false;
    const int fd = open_named(name, st, code);
    if (fd < 0) return NO_HANDLE;
    make_blocking(fd);
    if (JUDGE_OWNS_FILES) return fd;
    const bool again = held.holds(identity_of(st));
    if (again || held.full()) {
        ::close(fd);
        code = again ? io::ACCESS_DENIED : io::TOO_MANY_OPEN_FILES;
        return NO_HANDLE;
    }
    if (!lock(fd, LOCK_SH, code)) return NO_HANDLE;
    held.add(fd, identity_of(st));
    if (one_test.opening_first) {
        one_test.first_handle = fd;
        one_test.first_identity = identity_of(st);
    }
    return fd;
}

// The capture build keeps its report in memory (capture.h).
#if !defined(MSTCHECK_CAPTURE)
namespace {

// Whether what stands under NAME, looked at without following it, may be
// removed to make room for a new report: only a writable regular file with
// one name that nobody holds. Code 0 when nothing stands there.
std::uint16_t refusal_of_old_report(const char* name) {
    struct stat st;
    const Look old = look_with(name, st);
    // A folder part that is no folder is left to the removal, which says so.
    if (!old.link && old.what == Kind::missing) return 0;
    if (!old.link && old.what == Kind::unknown) return old.code;
    if (old.link || old.what != Kind::file || st.st_nlink > 1 || (st.st_mode & 0222) == 0 ||
        held.holds(identity_of(st)))
        return io::ACCESS_DENIED;
    // Under another's lock (a checker that reads it as its input): tried on
    // a descriptor of our own. A file this run cannot open for reading
    // cannot be tried, and goes.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return 0;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0 || no_locks_here(errno);
    ::close(fd);
    return free ? 0 : io::ACCESS_DENIED;
}

}  // namespace

Handle create_for_writing(const char* name, std::uint16_t& code) {
    code = refusal_of_old_report(name);
    if (code != 0) return NO_HANDLE;
    // Removing a name never touches the file behind it, whatever took the
    // name since it was looked at.
    if (unlink(name) != 0 && errno != ENOENT) {
        code = code_from_errno(errno, name);
        return NO_HANDLE;
    }
    // O_EXCL with O_NOFOLLOW: a name taken again meanwhile, even by a
    // dangling link, is refused rather than opened.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd < 0) {
        code = errno == EEXIST ? io::ACCESS_DENIED : code_from_errno(errno, name);
        return NO_HANDLE;
    }
    return lock(fd, LOCK_EX, code) ? fd : NO_HANDLE;
}
#endif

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

void MSTCHECK_SYSTEM(close)(Handle h) {
    held.forget(static_cast<int>(h));
    ::close(static_cast<int>(h));
}

bool tell(Handle h, std::int64_t& offset) {
    const off_t at = lseek(static_cast<int>(h), 0, SEEK_CUR);
    offset = at;
    return at >= 0;
}

bool seek(Handle h, std::int64_t offset) {
    return lseek(static_cast<int>(h), static_cast<off_t>(offset), SEEK_SET) == offset;
}

namespace {

// Best effort: what the stream does not take is lost.
void write_whole(int fd, const char* text, std::int32_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, text, static_cast<std::size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::int32_t>(n);
    }
}

}  // namespace

void MSTCHECK_SYSTEM(write_standard_output)(const char* text, std::int32_t size) {
    write_whole(STDOUT_FILENO, text, size);
}

void write_standard_error(const char* text, std::int32_t size) { write_whole(STDERR_FILENO, text, size); }

// The jury's tools write files; the adapters write none.
#if !defined(MSTCHECK_CAPTURE)
namespace {

bool draw_random(std::uint32_t& random, std::uint16_t& code) {
    for (;;) {
        const ssize_t n = getrandom(&random, sizeof random, 0);
        if (n == static_cast<ssize_t>(sizeof random)) return true;
        if (n < 0 && errno == EINTR) continue;
        code = n < 0 ? code_from_errno(errno, "") : io::GENERAL_FAILURE;
        return false;
    }
}

// The directory that holds NAME, opened for its entries to be flushed.
int open_directory_of(const char* name) {
    const char* slash = std::strrchr(name, '/');
    if (slash == nullptr) return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (slash == name) return ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char directory[REPLACEMENT_NAME_BYTES];
    const auto size = static_cast<std::size_t>(slash - name);
    std::memcpy(directory, name, size);
    directory[size] = '\0';
    return ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A rename outlasts a power loss once its directory is on the disk. Best
// effort: the rename is done, every reader sees the new file whatever
// happens here, and some file systems flush no directory (EINVAL); a
// failure here reported as the replacement's would say "nothing was
// changed" of a name that has changed.
void flush_directory_of(const char* name) {
    const int fd = open_directory_of(name);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

}  // namespace

bool begin_replacement(const char* name, Replacement& r, std::uint16_t& code) {
    r.name = name;
    r.handle = NO_HANDLE;
    for (int draw = 0; draw < REPLACEMENT_DRAWS; ++draw) {
        std::uint32_t random = 0;
        if (!draw_random(random, code)) return false;
        if (!replacement_name(name, random, r.beside, sizeof r.beside)) {
            code = io::PATH_NOT_FOUND;
            return false;
        }
        const int fd = ::open(r.beside, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            r.handle = fd;
            return true;
        }
        if (errno != EEXIST) {
            code = code_from_errno(errno, r.beside);
            return false;
        }
    }
    code = io::ACCESS_DENIED;
    return false;
}

bool rename_over(const char* from, const char* to, std::uint16_t& code) {
    if (rename(from, to) == 0) {
        flush_directory_of(to);
        return true;
    }
    code = code_from_errno(errno, to);
    return false;
}

bool keep_beside(const char* name, char (&kept)[REPLACEMENT_NAME_BYTES], std::uint16_t& code) {
    for (int draw = 0; draw < REPLACEMENT_DRAWS; ++draw) {
        std::uint32_t random = 0;
        if (!draw_random(random, code)) return false;
        if (!replacement_name(name, random, kept, sizeof kept)) {
            code = io::PATH_NOT_FOUND;
            return false;
        }
        if (link(name, kept) == 0) return true;
        if (errno != EEXIST) {
            code = code_from_errno(errno, name);
            return false;
        }
    }
    code = io::ACCESS_DENIED;
    return false;
}

bool commit_replacement(Replacement& r, std::uint16_t& code) {
    const int fd = static_cast<int>(r.handle);
    const bool flushed = fsync(fd) == 0;
    const int flush_error = errno;
    const bool closed = ::close(fd) == 0;
    r.handle = NO_HANDLE;
    if (flushed && closed && rename_over(r.beside, r.name, code)) return true;
    if (!flushed || !closed) code = code_from_errno(!flushed ? flush_error : errno, r.name);
    unlink(r.beside);
    return false;
}

void abandon_replacement(Replacement& r) {
    if (r.handle != NO_HANDLE) ::close(static_cast<int>(r.handle));
    r.handle = NO_HANDLE;
    unlink(r.beside);
}

bool can_exchange_folders() {
#if defined(__linux__) && defined(SYS_renameat2)
    return true;
#else
    return false;
#endif
}

Exchange exchange_folders(const char* one, const char* other, std::uint16_t& code) {
#if defined(__linux__) && defined(SYS_renameat2)
    // The C library may lack the wrapper; the kernel has had the call since
    // 3.15, and the flag's value is fixed.
    constexpr unsigned EXCHANGE_NAMES = 1u << 1;
    if (syscall(SYS_renameat2, AT_FDCWD, one, AT_FDCWD, other, EXCHANGE_NAMES) == 0) {
        flush_directory_of(other);
        return Exchange::done;
    }
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) return Exchange::unsupported;
    code = code_from_errno(errno, other);
    return Exchange::failed;
#else
    (void)one;
    (void)other;
    (void)code;
    return Exchange::unsupported;
#endif
}
#endif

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
