// Text files and the number scanner through which all three input files are
// read and the report is written.
//
// Bytes, not characters. For reads and the line skip every byte 0..32 except
// 26 is a blank and 33..255 are token bytes; the end-of-data test passes over
// only 9, 10, 13 and 32. Byte 26 ends a file's data for good: nothing ever
// consumes it.
//
// No operation returns a status. The first failure sets the sticky I/O
// error, one code for the whole process; while it is set every operation
// leaves every file untouched (a read yields 0, the end-of-data test answers
// true, open only binds, close does nothing). take_io_error hands it over and
// clears it.
#pragma once

#include <cstdint>

#include "textio/platform.h"

namespace textio {

inline constexpr std::int32_t NAME_MAX_BYTES = 255;
inline constexpr std::int32_t TOKEN_MAX_BYTES = 255;
// Larger than a single line needs, so that a file of a hundred megabytes is
// read in few system calls; nothing a caller sees depends on the size.
inline constexpr std::int32_t BUFFER_BYTES = 1 << 20;

inline constexpr std::uint16_t IO_DISK_FULL = 101;
inline constexpr std::uint16_t IO_NOT_OPEN = 103;
inline constexpr std::uint16_t IO_NOT_FOR_INPUT = 104;
inline constexpr std::uint16_t IO_NOT_FOR_OUTPUT = 105;
inline constexpr std::uint16_t IO_INVALID_INPUT = 106;

enum class FileState : std::uint8_t { closed, reading, writing };

struct TextFile {
    char name[NAME_MAX_BYTES + 1];
    FileState state;
    platform::Handle handle;
    std::int32_t position;  // next byte to consume
    std::int32_t end;       // valid bytes in buffer
    // One byte more than the data: buffer[end] is always a blank, so a scan
    // of token bytes stops at the end of the data without a bounds test.
    unsigned char buffer[BUFFER_BYTES + 1];
};

extern std::uint16_t io_error;

std::uint16_t take_io_error();

void open_for_reading(TextFile& f, const char* name);

// A read skips blanks and converts one token of at most 255 bytes. At the end
// of the data it yields 0 and sets nothing; an invalid token is consumed,
// yields 0 and sets 106. It leaves the position directly behind the token.
std::int32_t read_signed(TextFile& f);
std::uint32_t read_unsigned(TextFile& f);

// Consumes the rest of the line and its line end: LF, CR, or CR LF.
void skip_line(TextFile& f);

// True when nothing but 9, 10, 13 and 32 is left before the end of the file
// or a byte 26. Consumes nothing.
bool at_end_of_data(TextFile& f);

// True when every later read of F must yield 0: its data is used up, or the
// sticky I/O error is set. Lets a loop over a count that the data can no
// longer change end early.
bool reads_only_zeros(TextFile& f);

void close(TextFile& f);

// The report side: create, collect bytes, and on close hand them to the
// system in one write (101 when it does not take them all).
void open_for_writing(TextFile& f, const char* name);
void write_bytes(TextFile& f, const char* bytes, std::int32_t size);
void write_line_end(TextFile& f);

}  // namespace textio
