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

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/platform.h"

namespace textio {

inline constexpr std::int32_t NAME_MAX_BYTES = 255;
inline constexpr std::int32_t TOKEN_MAX_BYTES = 255;
// Larger than a single line needs, so that a file of a hundred megabytes is
// read in few system calls; nothing a caller sees depends on the size.
inline constexpr std::int32_t BUFFER_BYTES = 1 << 20;
inline constexpr std::int32_t BUFFER_SLACK = 8;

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
    // One byte more than the data: buffer[end] is always a byte 26, which
    // stops every scan (blanks, digits, a line) at the end of the data
    // without a bounds test; a scan that stops at a 26 then asks which it is.
    // Eight bytes of slack: the fast path loads eight bytes at a time.
    unsigned char buffer[BUFFER_BYTES + BUFFER_SLACK];
};

extern std::uint16_t io_error;

std::uint16_t take_io_error();

void open_for_reading(TextFile& f, const char* name);

// A read skips blanks and converts one token of at most 255 bytes. At the end
// of the data it yields 0 and sets nothing; an invalid token is consumed,
// yields 0 and sets 106. It leaves the position directly behind the token.
inline std::int32_t read_signed(TextFile& f);
inline std::uint32_t read_unsigned(TextFile& f);

// Consumes the rest of the line and its line end: LF, CR, or CR LF.
inline void skip_line(TextFile& f);

// True when nothing but 9, 10, 13 and 32 is left before the end of the file
// or a byte 26. Consumes nothing.
bool at_end_of_data(TextFile& f);

// True when every later read of F must yield 0: its data is used up, or the
// sticky I/O error is set. Lets a loop over a count that the data can no
// longer change end early.
inline bool reads_only_zeros(TextFile& f);

void close(TextFile& f);

// The report side: create, collect bytes, and on close hand them to the
// system in one write (101 when it does not take them all).
void open_for_writing(TextFile& f, const char* name);
void write_bytes(TextFile& f, const char* bytes, std::int32_t size);
void write_line_end(TextFile& f);

// The general rules, for whatever the fast paths below leave to them.
std::int32_t read_signed_general(TextFile& f);
std::uint32_t read_unsigned_general(TextFile& f);
void skip_line_general(TextFile& f);
bool reads_only_zeros_general(TextFile& f);
void refill_after_consuming_last(TextFile& f);

// Nearly every token of a task is a short plain decimal number inside the
// buffer, and nearly every line ends in LF or CR LF inside it. These paths
// take those cases in place; anything else (an error pending, a token near
// the buffer end, a prefix, a long token, a byte 26) goes to the general
// rules, which give the same result for the cases taken here.
namespace fast {

inline constexpr unsigned char END_MARK = 26;

inline bool usable(const TextFile& f) { return io_error == 0 && f.state == FileState::reading; }

inline bool is_digit(unsigned char c) { return static_cast<std::uint32_t>(c) - '0' < 10u; }

// After the blanks, an optional sign (only + for an unsigned read) and 1 to
// 10 digits within the read's limit, followed by a blank or a byte 26 inside
// the buffer. On success stores the magnitude and the sign and returns the
// end of the token.
template <bool SIGNED>
inline const unsigned char* plain_decimal(const TextFile& f, std::uint32_t& magnitude, bool& negative) {
    const unsigned char* p = f.buffer + f.position;
    while (*p <= 32) {
        if (*p == END_MARK) return nullptr;  // the mark, or the sentinel at the end
        ++p;
    }
    negative = false;
    if (!is_digit(*p)) {
        if (*p == '-' && SIGNED) negative = true;
        else if (*p != '+') return nullptr;
        if (!is_digit(*++p)) return nullptr;
    }
    // The first eight bytes at once: how many of them lead as digits is a
    // count of bits, not a branch per digit, so numbers of varying length
    // cost no mispredicted jumps. The sentinel 26 ends every run of digits,
    // so the load stays within the buffer's slack.
    static_assert(std::endian::native == std::endian::little, "the first byte must be the lowest");
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    std::uint64_t values = chunk - 0x3030303030303030u;
    // Bit 7 of a byte is set when its value is not 0..9; a borrow or a carry
    // can only reach bytes behind the first such byte, which are not used.
    const std::uint64_t non_digits = (values | (values + 0x7676767676767676u)) & 0x8080808080808080u;
    const int n = non_digits == 0 ? 8 : std::countr_zero(non_digits) / 8;
    values <<= 8 * (8 - n);  // the digits to the top, zeros before them
    values = (values * 10 + (values >> 8)) & 0x00FF00FF00FF00FFu;
    values = (values * 100 + (values >> 16)) & 0x0000FFFF0000FFFFu;
    values = (values * 10000 + (values >> 32)) & 0xFFFFFFFFu;
    std::uint32_t m = static_cast<std::uint32_t>(values);
    p += n;
    if (n == 8 && is_digit(*p)) {
        m = m * 10 + (*p++ - '0');
        if (is_digit(*p)) {  // the tenth digit can pass the limit
            const std::uint32_t d = *p - '0';
            const std::uint32_t limit = !SIGNED ? 4294967295u : negative ? 2147483648u : 2147483647u;
            if (m > limit / 10 || (m == limit / 10 && d > limit % 10)) return nullptr;
            m = m * 10 + d;
            ++p;
        }
    }
    if (*p > 32 || (*p == END_MARK && p == f.buffer + f.end)) return nullptr;
    magnitude = m;
    return p;
}

}  // namespace fast

inline std::int32_t read_signed(TextFile& f) {
    if (fast::usable(f)) {
        std::uint32_t m;
        bool negative;
        if (const unsigned char* end = fast::plain_decimal<true>(f, m, negative)) {
            f.position = static_cast<std::int32_t>(end - f.buffer);
            return static_cast<std::int32_t>(negative ? 0u - m : m);
        }
    }
    return read_signed_general(f);
}

inline std::uint32_t read_unsigned(TextFile& f) {
    if (fast::usable(f)) {
        std::uint32_t m;
        bool negative;
        if (const unsigned char* end = fast::plain_decimal<false>(f, m, negative)) {
            f.position = static_cast<std::int32_t>(end - f.buffer);
            return m;
        }
    }
    return read_unsigned_general(f);
}

inline void skip_line(TextFile& f) {
    if (fast::usable(f)) {
        const unsigned char* p = f.buffer + f.position;
        while (*p != '\n' && *p != '\r' && *p != fast::END_MARK) ++p;
        // The sentinel is a 26, so a LF found here lies inside the data, and
        // so does a LF behind a CR.
        const std::int32_t line_end = *p == '\n' ? 1 : *p == '\r' && p[1] == '\n' ? 2 : 0;
        if (line_end != 0) {
            f.position = static_cast<std::int32_t>(p - f.buffer) + line_end;
            if (f.position == f.end) refill_after_consuming_last(f);
            return;
        }
    }
    skip_line_general(f);
}

inline bool reads_only_zeros(TextFile& f) {
    if (fast::usable(f) && f.position < f.end && f.buffer[f.position] != fast::END_MARK) return false;
    return reads_only_zeros_general(f);
}

}  // namespace textio
