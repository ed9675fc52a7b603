/*
 * Turns the raw bytes of a fuzz input into a file on disk and a reading record opened on it. The
 * input is cut at its separators, the content is laid out as the header bytes ask, and the result
 * is written, after which the record is reset and opened, in that order. The record and the path
 * of its file are shared by the whole process, so each input replaces the one before. The file
 * helpers beside this also serve run_fuzz.cpp.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

namespace {

constexpr char FILLERS[] = {' ', '\n', '\r', '\t', '\0', '\f', '0', 'z'};

std::string repeated(std::string_view bytes, std::size_t times) {
    std::string out;
    out.reserve(bytes.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.append(bytes);
    return out;
}

}  // namespace

std::string laid_out(std::string_view header, std::string_view content) {
    // Bytes that a short header lacks count as 0, so an empty header gives the content unchanged.
    const auto h = [&](std::size_t i) { return i < header.size() ? static_cast<unsigned char>(header[i]) : 0u; };
    const std::size_t buffer = textio::BUFFER_BYTES;
    const char filler = FILLERS[h(2) % sizeof FILLERS];
    switch (h(0) & 3) {
        case 1: {
            // Puts the content across the buffer-size mark: with HEADER[1] = 3, its first three
            // bytes lie before the mark and the rest after it.
            std::string out(buffer - h(1), filler);
            out.append(content);
            if ((h(0) & 4) != 0) out.append(buffer, filler);
            return out;
        }
        case 2:
            // The division below needs a size above zero.
            if (content.empty()) return {};
            // The quotient rounds down, so 2 is added to pass the target by more than one copy: 10
            // bytes for a target of 25 give 2 + 2 copies, 40 bytes.
            return repeated(content, (buffer + h(1)) / content.size() + 2);
        case 3: return repeated(content, h(1) + 1);
        default: return std::string(content);
    }
}

std::vector<std::string_view> sections(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> out;
    while (out.size() + 1 < count) {
        const std::size_t at = rest.find(SEPARATOR);
        if (at == std::string_view::npos) break;
        out.push_back(rest.substr(0, at));
        rest.remove_prefix(at + SEPARATOR.size());
    }
    out.push_back(rest);
    // Adds empty views for the sections not found. The views point into DATA, which must outlive
    // them.
    out.resize(count);
    return out;
}

textio::TextFile& reading_file() {
    static textio::TextFile* const file = new textio::TextFile;
    return *file;
}

ReadingInput open_reading_input(const std::uint8_t* data, std::size_t size) {
    static const std::string path = private_directory() + "/input";
    textio::TextFile& file = reading_file();
    const auto parts = sections(data, size, 2);
    ReadingInput input{parts[0], laid_out(parts[0], parts[1])};
    write_file(path, input.bytes);
    // Closes nothing, so the caller must be done with the previous file by now.
    std::memset(&file, 0, offsetof(textio::TextFile, buffer));
    std::memset(file.buffer, '7', sizeof file.buffer);
    textio::io_error = 0;
    textio::open_for_reading(file, path.c_str());
    if (textio::io_error != 0) fail("cannot open %s: %u", path.c_str(), textio::io_error);
    return input;
}

std::size_t repeat_count(unsigned char op) {
    const unsigned high = op >> 4;
    // For example, 0x90 has high 9, and 1 << 4 is 16.
    return high < 8 ? 1 : std::size_t{1} << (2 * (high - 7));
}

std::string private_directory() {
    struct stat st;
    const char* base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/mstcheck-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so PATTERN is then the directory's path.
    if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch directory under %s", base);
    return pattern;
}

void write_file(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot create %s", path.c_str());
    while (!bytes.empty()) {
        // One write may take only part of the bytes; the loop goes on with the remainder.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n <= 0) fail("cannot write %s", path.c_str());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

bool read_file(const std::string& path, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st;
    // Asked of the open descriptor, so the answer is about the very file that is read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char block[1 << 16];
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;) bytes.append(block, static_cast<std::size_t>(n));
    ::close(fd);
    return true;
}

void fail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // Goes to standard error because run_fuzz.cpp captures standard output as the checker's
    // diagnostic.
    std::fputs("\nproperty broken: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputs("\n", stderr);
    va_end(args);
    std::abort();
}

}  // namespace fuzz
