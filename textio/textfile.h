// Text files: the number scanner through which all three input files are
// read, and the report's writing side.
//
// Bytes, not characters. For reads and the line skip every byte 0..32 except
// 26 is a blank and 33..255 are token bytes; the end-of-data test passes over
// only 9, 10, 13 and 32. Byte 26 ends a file's data for good: nothing ever
// consumes it. A token is 1 to 255 token bytes; a longer run is cut, and the
// rest starts the next token. Tokens follow the integer syntax of number.h.
//
// No operation returns a status or stops the run. The first failure sets the
// sticky I/O error (runtime.h); while it is set every operation leaves every
// file untouched: a read yields 0, the end-of-data test answers true, open
// only binds, close does nothing. Codes: the system's by the code mapping of
// platform.h, and the scanner's own below.
//
// Reads:
//   read_signed, read_unsigned  skip blanks, convert one token. At the end of
//       the data: 0, no error. An invalid token: consumed, 0, code 106. The
//       position is left directly behind the token.
//   skip_line            the rest of the line and its line end (LF, CR, CR LF)
//   read_line_of_three   read_unsigned, read_unsigned, read_signed, skip_line
//   LineOfThreeReader    read_line_of_three line after line; or, for a line
//                        of the usual form ("A B W", short plain numbers),
//                        passes over it without making its numbers
//   at_end_of_data       only 9, 10, 13, 32 left before the end or a 26;
//                        consumes nothing
//   reads_only_zeros     every later read must yield 0
//   read_plain_numbers   the numbers that a loop of at_end_of_data and
//                        read_signed would read, while each is plain
// Reads run in place where the bytes are plain (fast_paths.h) and by the
// general rules otherwise; both give the same results.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "textio/runtime.h"

namespace textio {

// The reader's copy of a name holds whatever name the platform takes.
inline constexpr std::int32_t NAME_MAX_BYTES = platform::NAME_MAX_BYTES;
inline constexpr std::int32_t TOKEN_MAX_BYTES = 255;
// Larger than a single line needs, so that a file of a hundred megabytes is
// read in few system calls; nothing a caller sees depends on the size.
inline constexpr std::int32_t BUFFER_BYTES = 1 << 20;
// The in-place reads load past the sentinel: eight bytes at a time, and the
// SSE2 step 32 at once and then eight at a number in the first 31 of them,
// up to 38 bytes from the sentinel at most; a run of blanks 64 bytes at a
// time, up to 63 past it. The blocks of usual lines end before the sentinel.
inline constexpr std::int32_t BUFFER_SLACK = 64;

inline constexpr std::uint16_t IO_DISK_FULL = platform::io::DISK_FULL;
inline constexpr std::uint16_t IO_NOT_OPEN = platform::io::NOT_OPEN;
inline constexpr std::uint16_t IO_NOT_FOR_INPUT = platform::io::NOT_FOR_INPUT;
inline constexpr std::uint16_t IO_NOT_FOR_OUTPUT = platform::io::NOT_FOR_OUTPUT;
inline constexpr std::uint16_t IO_INVALID_INPUT = platform::io::INVALID_INPUT;

enum class FileState : std::uint8_t { closed, reading, writing };

// The blanks that an end-of-data test passed over past the end of its
// buffer before a byte that is none: the test keeps the buffer it stopped
// in, so that the read after it does not read them again, and this record
// says where they started, for the one operation that still sees them, a
// line skip before any read (put_back_passed_over). It holds while the
// position stays at STOP.
struct PassedOver {
    std::int64_t stop;           // next_byte_offset where the test stopped; -1 for none
    std::int64_t system_offset;  // the system's offset of the buffer they started in
    std::int64_t buffer_offset;  // and where that buffer lay in the file
    std::int32_t position;       // and their first byte in it
};

struct TextFile {
    char name[NAME_MAX_BYTES + 1];
    FileState state;
    platform::Handle handle;
    std::int32_t position;       // next byte to consume
    std::int32_t end;            // valid bytes in buffer
    std::int64_t buffer_offset;  // where buffer[0] lies in the file
    PassedOver passed_over;
    // buffer[end] is always a byte 26, which stops every scan (blanks,
    // digits, a line) at the end of the data without a bounds test; a scan
    // that stops at a 26 then asks which it is.
    unsigned char buffer[BUFFER_BYTES + BUFFER_SLACK];
};

struct LineOfThree {
    std::uint32_t a;
    std::uint32_t b;
    std::int32_t c;
};

// True when NAME is an existing entry other than a directory.
bool file_exists(const char* name);

// Binds F to NAME and opens the regular file NAME, shared with other readers
// and with no writer.
void open_for_reading(TextFile& f, const char* name);
// The opens of FIRST and SECOND that follow take both from one version of
// their folder (platform::read_as_one_test).
void read_as_one_test(const char* first, const char* second);
void close(TextFile& f);

inline std::int32_t read_signed(TextFile& f);
inline std::uint32_t read_unsigned(TextFile& f);
inline void skip_line(TextFile& f);
inline LineOfThree read_line_of_three(TextFile& f);
bool at_end_of_data(TextFile& f);
inline bool reads_only_zeros(TextFile& f);
template <class Take>
inline void read_plain_numbers(TextFile& f, Take& take);

// Whether the blanks that the last end-of-data test passed over and set
// aside are still the next bytes.
inline bool passed_over_aside(const TextFile& f) { return f.passed_over.stop == f.buffer_offset + f.position; }

// Where in the file the next byte to consume lies: a place to quote when a
// read found something wrong.
inline std::int64_t next_byte_offset(const TextFile& f) {
    if (passed_over_aside(f)) return f.passed_over.buffer_offset + f.passed_over.position;
    return f.buffer_offset + f.position;
}

// Reads the buffer where those blanks start once more and goes back to the
// first of them, as the test would have left it had it not kept its last
// buffer.
void put_back_passed_over(TextFile& f);

// The report side: create a new file (never opening one that stood under
// the name), collect bytes, and on close hand them to the system in one
// write (101 when it does not take them all).
void open_for_writing(TextFile& f, const char* name);
void write_bytes(TextFile& f, const char* bytes, std::int32_t size);
void write_line_end(TextFile& f);

// The general rules, for whatever the in-place reads leave to them: those of
// general_rules.h with the checker's trace, NoTrace.
std::int32_t read_signed_general(TextFile& f);
std::uint32_t read_unsigned_general(TextFile& f);
void skip_line_general(TextFile& f);
LineOfThree read_line_of_three_general(TextFile& f);
bool reads_only_zeros_general(TextFile& f);
void refill_after_consuming_last(TextFile& f);

}  // namespace textio

#include "textio/fast_paths.h"
