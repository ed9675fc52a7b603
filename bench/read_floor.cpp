// The I/O floor of the checker: what reading a file costs with nothing done
// with its bytes, by the checker's own way of reading, one read() of 1 MiB
// after another into one buffer.
//
//   read-floor FILE     status 0 once the file is read to its end
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int BUFFER_BYTES = 1 << 20;
unsigned char buffer[BUFFER_BYTES];

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read-floor FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    ssize_t got;
    while ((got = read(fd, buffer, BUFFER_BYTES)) > 0) {
    }
    close(fd);
    return got == 0 ? 0 : 1;
}
