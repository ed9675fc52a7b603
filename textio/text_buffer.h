// A text file's record: its name, state, buffer and place in the file, and
// the refills of the buffer; below the reading rules, general and in
// place, which all work on it (textfile.h holds the operations).
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "textio/byte_runs.h"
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

// The buffer holds N bytes from its start, the sentinel behind them.
void set_buffer_end(TextFile& f, std::int32_t n);
// One system read into the buffer, which starts where the last one ended.
// False when it brought nothing, which is the end of the file, whether the
// read failed or not; a failure's code is pending then.
bool refill(TextFile& f);
// The refill when the last byte of the buffer was consumed.
void refill_after_consuming_last(TextFile& f);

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

}  // namespace textio
