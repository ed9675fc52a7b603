// The adapter's own means of capture.h on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/capture.h"

namespace platform::capture {
namespace {

// Linux's name for an open descriptor: opening it opens the file itself,
// anew, even when no other name of it is left.
constexpr char STANDARD_INPUT_NAME[] = "/proc/self/fd/0";

}  // namespace

Handle standard_input() { return STDIN_FILENO; }

bool standard_input_name(char (&name)[256]) {
    struct stat input, named;
    if (fstat(STDIN_FILENO, &input) != 0 || !S_ISREG(input.st_mode)) return false;
    // Without /proc, or where the name leads elsewhere, there is none.
    if (stat(STANDARD_INPUT_NAME, &named) != 0 || named.st_dev != input.st_dev || named.st_ino != input.st_ino)
        return false;
    static_assert(sizeof STANDARD_INPUT_NAME <= sizeof name);
    for (std::size_t i = 0; i < sizeof STANDARD_INPUT_NAME; ++i) name[i] = STANDARD_INPUT_NAME[i];
    return true;
}

bool remove_file(const char* name) { return unlink(name) == 0 || errno == ENOENT; }

}  // namespace platform::capture
