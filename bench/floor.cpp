// The floor for reading a task input: the least work any checker must do on
// it. Reads the file in 1 MiB blocks and sums every integer with one tight
// loop, knowing nothing of lines, signs or limits.
//
//   floor FILE      prints the sum
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr std::size_t BLOCK_BYTES = 1 << 20;
unsigned char block[BLOCK_BYTES];

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: floor FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::uint64_t sum = 0;
    std::uint64_t value = 0;  // the number being read, 0 between numbers
    for (;;) {
        const ssize_t n = read(fd, block, BLOCK_BYTES);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned digit = block[i] - static_cast<unsigned>('0');
            if (digit < 10) {
                value = value * 10 + digit;
            } else {
                sum += value;
                value = 0;
            }
        }
    }
    std::printf("%llu\n", static_cast<unsigned long long>(sum + value));
    return 0;
}
