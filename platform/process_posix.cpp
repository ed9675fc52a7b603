// POSIX: fork and exec, the child made the leader of a group of its own
// before it runs anything. The tool waits for SIGCHLD (blocked, so that it
// stays pending) with the time that is left, and kills the whole group when
// the program ends or the time is up. On Linux the tool is the subreaper of
// what the program leaves: a process whose parent ended is handed to the
// tool, not to init, so that it can be reaped here once it is killed.
#include "platform/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// In the child, between fork and exec: only calls that are safe there.
// Whatever fails is told to the parent through REPORT as its errno.
[[noreturn]] void become_program(char* const* argv, const char* folder, int in, int out, int err, int report,
                                 const ProgramLimits& limits, const sigset_t& parent_mask) {
    setpgid(0, 0);
    // The tool ignores these to keep failed writes as errors; a program
    // starts with the defaults, and with no blocked signal.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    sigprocmask(SIG_SETMASK, &parent_mask, nullptr);
    const rlimit no_core{0, 0};
    const rlimit space{limits.memory_bytes, limits.memory_bytes};
    if (dup2(in, 0) >= 0 && dup2(out, 1) >= 0 && dup2(err, 2) >= 0 && chdir(folder) == 0 &&
        setrlimit(RLIMIT_CORE, &no_core) == 0 && (limits.memory_bytes == 0 || setrlimit(RLIMIT_AS, &space) == 0))
        execvp(argv[0], argv);
    const int e = errno;
    // The parent reads this errno, or the pipe's end once exec has closed it.
    [[maybe_unused]] const ssize_t told = write(report, &e, sizeof e);
    _exit(127);
}

// Waits for PID until DEADLINE; false when the time is up first.
bool waited(pid_t pid, int& status, Clock::time_point deadline) {
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        sigtimedwait(&child, nullptr, &wait);
    }
}

// Kills what is left of the group and reaps those of its processes that are
// the tool's children (the program, and on Linux what it left).
void end_group(pid_t group) {
    kill(-group, SIGKILL);
    int status = 0;
    while (waitpid(-group, &status, 0) > 0 || errno == EINTR) {
    }
}

void become_subreaper() {
#if defined(__linux__)
    static const bool done = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)done;
#endif
}

std::string reason(int e) { return std::strerror(e); }

}  // namespace

bool can_run_programs() { return true; }

ProgramRun run_program(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                       const std::string& output, const std::string& errors, const ProgramLimits& limits) {
    ProgramRun run;
    become_subreaper();
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int report[2] = {-1, -1};
    if (in < 0 || out < 0 || err < 0 || pipe2(report, O_CLOEXEC) != 0) {
        run.why = reason(errno);
        for (const int fd : {in, out, err})
            if (fd >= 0) close(fd);
        return run;
    }
    sigset_t child, parent_mask;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &parent_mask);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) become_program(argv.data(), folder.c_str(), in, out, err, report[1], limits, parent_mask);
    const int fork_errno = errno;
    for (const int fd : {in, out, err, report[1]}) close(fd);
    if (pid < 0) {
        close(report[0]);
        sigprocmask(SIG_SETMASK, &parent_mask, nullptr);
        run.why = reason(fork_errno);
        return run;
    }
    // The group exists before either side goes on, whichever runs first.
    setpgid(pid, pid);
    int exec_errno = 0;
    const bool failed = read(report[0], &exec_errno, sizeof exec_errno) == static_cast<ssize_t>(sizeof exec_errno);
    close(report[0]);
    int status = 0;
    const bool ended = failed || waited(pid, status, start + std::chrono::milliseconds(limits.milliseconds));
    if (!ended) kill(-pid, SIGKILL);
    if (!ended || failed) waitpid(pid, &status, 0);
    run.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    end_group(pid);
    sigprocmask(SIG_SETMASK, &parent_mask, nullptr);
    if (failed) {
        run.why = reason(exec_errno);
    } else if (!ended) {
        run.end = ProgramEnd::out_of_time;
    } else if (WIFSIGNALED(status)) {
        run.end = ProgramEnd::signalled;
        run.status = WTERMSIG(status);
        const char* name = sigabbrev_np(run.status);
        run.why = std::string(name != nullptr ? "SIG" + std::string(name) + ", " : "") + strsignal(run.status);
    } else {
        run.end = ProgramEnd::exited;
        run.status = WEXITSTATUS(status);
    }
    return run;
}

std::string own_program() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    return n > 0 && static_cast<std::size_t>(n) < sizeof path ? std::string(path, static_cast<std::size_t>(n)) : "";
}

bool standard_error_is_terminal() { return isatty(2) != 0; }

}  // namespace platform
