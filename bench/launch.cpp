// Runs one program and measures it alone: wall time from the fork to the end
// of the wait, the child's processor time, peak resident memory and minor
// page faults. Started from this small process, the child's peak does not
// inherit the memory of the benchmark's own interpreter, which a fork would
// copy into it.
//
//   launch STDOUT_FILE PROGRAM [ARGUMENT...]
//   prints "WALL_SECONDS USER_SECONDS SYSTEM_SECONDS PEAK_KIB STATUS MINOR_FAULTS"
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch STDOUT_FILE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        std::perror(argv[1]);
        return 2;
    }
    const double start = now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out, 1);
        close(out);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        std::perror("launch");
        return 2;
    }
    const double seconds = now() - start;
    std::printf("%.6f %.6f %.6f %ld %d %ld\n", seconds, seconds_of(usage.ru_utime), seconds_of(usage.ru_stime),
                usage.ru_maxrss, exit_code(status), usage.ru_minflt);
    return 0;
}
