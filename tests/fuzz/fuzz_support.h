// What both fuzz targets share: cutting an input into sections, a private
// scratch directory, and stopping on a broken property so that libFuzzer
// keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "textio/textfile.h"

namespace fuzz {

// Between the sections of an input. Three bytes 254 in a row mean nothing to
// the checker's reading rules, so a seed never needs them inside a file.
inline constexpr std::string_view SEPARATOR{"\xFE\xFE\xFE", 3};

// The first COUNT - 1 separators cut; the last section keeps the rest as it
// stands. Sections that the input does not reach are empty.
std::vector<std::string_view> sections(const std::uint8_t* data, std::size_t size, std::size_t count);

// The file that a reading target reads: CONTENT laid out by HEADER.
//   HEADER[0]  0 the bytes as they stand; 1 the bytes behind a filler that
//              ends HEADER[1] bytes short of the read buffer's size, and with
//              bit 2 also a buffer's worth of filler after them; 2 the bytes
//              repeated past the buffer's size plus HEADER[1]; 3 the bytes
//              repeated HEADER[1] + 1 times
//   HEADER[2]  the filler byte: blank, LF, CR, tab, byte 0, form feed, digit 0
//              or z
std::string laid_out(std::string_view header, std::string_view content);

// The record that a reading target reads through, one for the process, on
// the heap: a redzone right behind the buffer.
textio::TextFile& reading_file();

// One input of a reading target, its file written to a scratch directory of
// the process and opened as reading_file(): HEADER, three bytes 254, then the
// file's bytes, laid out by HEADER. The record is cleared first, and its
// buffer holds stale token bytes: a scan that runs past the end of what was
// read finds digits there, not a friendly blank.
struct ReadingInput {
    std::string_view header;
    std::string bytes;
};
ReadingInput open_reading_input(const std::uint8_t* data, std::size_t size);

// How many times operation byte OP of a reading target runs: high 4 bits
// 8..15 give 4, 16, .. 65536 times, the others once.
std::size_t repeat_count(unsigned char op);

// A new directory of this process alone, on a memory file system when there
// is one; parallel fuzz jobs never see each other's files.
std::string private_directory();

void write_file(const std::string& path, std::string_view bytes);
// The whole file, or false when it cannot be read as a regular file.
bool read_file(const std::string& path, std::string& bytes);

// Prints what broke and aborts: libFuzzer then saves the input.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace fuzz
