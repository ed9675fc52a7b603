// A bridged checker that tells which names of its own standard output it may
// open for writing inside DMOJ's sandbox. It writes its findings straight to
// handle 1, which DMOJ shows as the checker's feedback, and answers "wrong
// answer" so that the feedback is shown whatever it says.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

int main() {
    const char* names[] = {"/dev/stdout", "/proc/self/fd/1", "/dev/fd/1", "/dev/null"};
    std::string found;
    for (const char* name : names) {
        // As testlib opens its result file: created or truncated.
        const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (!found.empty()) found += "; ";
        found += std::string(name) + ": " + (fd >= 0 ? "opened" : strerrorname_np(errno));
        if (fd >= 0) close(fd);
    }
    if (write(1, found.data(), found.size()) != static_cast<ssize_t>(found.size())) return 3;
    return 1;
}
