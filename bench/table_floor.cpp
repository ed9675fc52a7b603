// The floor of the checker's pass without its parsing: what reading the task
// input and filling the edge table cost, and no more. Reads the file in the
// scanner's 1 MiB blocks and, block by block, writes the table's entries in
// proportion, front to back, into a table taken as the checker takes it (the
// same memory call, huge pages and helper thread). NE comes from the file's
// size, as if every line were as long as the average.
//
//   table-floor FILE      prints a sum of the entries written
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "checker/graph.h"
#include "textio/runtime.h"
#include "textio/textfile.h"

namespace {

constexpr std::size_t BLOCK_BYTES = textio::BUFFER_BYTES;
unsigned char block[BLOCK_BYTES];
// The largest task's line: "A B W" and LF, about 19.3 bytes.
constexpr std::int64_t LINE_BYTES_TIMES_10 = 193;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: table-floor FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat about {};
    if (fd < 0 || fstat(fd, &about) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    std::int64_t lines = about.st_size * 10 / LINE_BYTES_TIMES_10;
    if (lines > checker::NE_MAX) lines = checker::NE_MAX;
    const auto entries = static_cast<std::size_t>(lines) + 1;
    auto* const table = static_cast<std::uint64_t*>(textio::take_table(entries * sizeof(std::uint64_t)));
    if (table == nullptr) {
        std::fprintf(stderr, "table-floor: not enough memory\n");
        return 1;
    }
    std::size_t written = 0;
    std::int64_t read_bytes = 0;
    for (;;) {
        const ssize_t n = read(fd, block, BLOCK_BYTES);
        if (n <= 0) break;
        read_bytes += n;
        // The entries of the lines read so far, each from a word of the block.
        const auto due = static_cast<std::size_t>(read_bytes * 10 / LINE_BYTES_TIMES_10);
        for (std::size_t i = 0; written < entries && written < due; ++written, i = (i + 8) % (BLOCK_BYTES - 8))
            std::memcpy(&table[written], block + i, sizeof(std::uint64_t));
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < written; i += 4096) sum += table[i];
    std::printf("%zu %llu\n", written, static_cast<unsigned long long>(sum));
    return 0;
}
