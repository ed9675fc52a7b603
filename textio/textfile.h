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
    std::int64_t buffer_offset;  // where buffer[0] lies in the file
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

// Reads two unsigned numbers and a signed one, then skips the rest of the
// line: the same as read_unsigned, read_unsigned, read_signed and skip_line
// in turn, in one step when the line is plain.
struct LineOfThree {
    std::uint32_t a;
    std::uint32_t b;
    std::int32_t c;
};
inline LineOfThree read_line_of_three(TextFile& f);

// Reads lines of three for as long as each can be taken in place, the same
// as read_line_of_three would, handing each to TAKE, which answers whether
// to go on. Returns at TAKE's no, at a line that needs the general rules
// (nothing of it consumed), and after a line that used up the buffer.
template <class Take>
inline void read_plain_lines_of_three(TextFile& f, Take take);

// True when nothing but 9, 10, 13 and 32 is left before the end of the file
// or a byte 26. Consumes nothing.
bool at_end_of_data(TextFile& f);

// True when every later read of F must yield 0: its data is used up, or the
// sticky I/O error is set. Lets a loop over a count that the data can no
// longer change end early.
inline bool reads_only_zeros(TextFile& f);

void close(TextFile& f);

// Where in the file the next byte to consume lies: a place to quote when a
// read found something wrong.
inline std::int64_t next_byte_offset(const TextFile& f) { return f.buffer_offset + f.position; }

// The report side: create, collect bytes, and on close hand them to the
// system in one write (101 when it does not take them all).
void open_for_writing(TextFile& f, const char* name);
void write_bytes(TextFile& f, const char* bytes, std::int32_t size);
void write_line_end(TextFile& f);

// The general rules, for whatever the fast paths below leave to them.
std::int32_t read_signed_general(TextFile& f);
std::uint32_t read_unsigned_general(TextFile& f);
void skip_line_general(TextFile& f);
LineOfThree read_line_of_three_general(TextFile& f);
bool reads_only_zeros_general(TextFile& f);
void refill_after_consuming_last(TextFile& f);

// Nearly every token of a task is a short plain decimal number inside the
// buffer, and nearly every line ends in LF or CR LF inside it. These paths
// take those cases in place; anything else (an error pending, a token near
// the buffer end, a prefix, a long token, a byte 26) goes to the general
// rules, which give the same result for the cases taken here. They work on
// a pointer into the buffer and commit nothing, so that a caller can take
// several steps in registers and store the position once.
namespace fast {

inline constexpr unsigned char END_MARK = 26;

inline bool usable(const TextFile& f) { return io_error == 0 && f.state == FileState::reading; }

inline bool is_digit(unsigned char c) { return static_cast<std::uint32_t>(c) - '0' < 10u; }

// A blank that can end a token here: 0..32 but not 26, which is the end mark
// or the sentinel.
inline bool ends_token(unsigned char c) { return c <= 32 && c != END_MARK; }

// From P past the blanks; null at a byte 26.
[[gnu::always_inline]] inline const unsigned char* past_blanks(const unsigned char* p) {
    while (*p <= 32) {
        if (*p == END_MARK) return nullptr;
        ++p;
    }
    return p;
}

// The digits at P, at least one and at most ten, their value at most LIMIT:
// stores the value and returns the first byte behind them, or null. Whether
// that byte ends the token is the caller's test.
[[gnu::always_inline]] inline const unsigned char* digits(const unsigned char* p, std::uint32_t limit,
                                                          std::uint32_t& value) {
    // The first eight bytes at once: how many of them lead as digits is a
    // count of bits, not a branch per digit, so numbers of varying length
    // cost no mispredicted jumps. The sentinel 26 ends every run of digits,
    // so the load stays within the buffer's slack.
    static_assert(std::endian::native == std::endian::little, "the first byte must be the lowest");
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    std::uint64_t v = chunk - 0x3030303030303030u;
    // Bit 7 of a byte is set when its value is not 0..9; a borrow or a carry
    // can only reach bytes behind the first such byte, which are not used.
    const std::uint64_t non_digits = (v | (v + 0x7676767676767676u)) & 0x8080808080808080u;
    const int n = std::countr_zero(non_digits) / 8;  // 8 when all eight are digits
    if (n == 0) return nullptr;
    // The digits to the top, zeros before them; then pairs, fours and eights
    // of digits are each joined by one multiplication.
    v <<= 8 * (8 - n);
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
    v = ((v * 6553601) >> 16) & 0x0000FFFF0000FFFFu;
    std::uint32_t m = static_cast<std::uint32_t>((v * 42949672960001u) >> 32);
    p += n;
    if (n == 8 && is_digit(*p)) {
        m = m * 10 + (*p++ - '0');
        if (is_digit(*p)) {  // the tenth digit can pass the limit
            const std::uint32_t d = *p - '0';
            if (m > limit / 10 || (m == limit / 10 && d > limit % 10)) return nullptr;
            m = m * 10 + d;
            ++p;
        }
    }
    value = m;
    return p;
}

// From P: the blanks, an optional sign (only + for an unsigned read) and 1 to
// 10 digits within the read's limit, followed by a blank or a byte 26 before
// DATA_END. On success stores the magnitude and the sign and returns the end
// of the token; otherwise returns null.
template <bool SIGNED>
[[gnu::always_inline]] inline const unsigned char* plain_decimal(const unsigned char* p,
                                                                 const unsigned char* data_end,
                                                                 std::uint32_t& magnitude, bool& negative) {
    if (!(p = past_blanks(p))) return nullptr;
    negative = SIGNED && *p == '-';
    if (negative || *p == '+') ++p;
    const std::uint32_t limit = !SIGNED ? 4294967295u : negative ? 2147483648u : 2147483647u;
    if (!(p = digits(p, limit, magnitude))) return nullptr;
    if (*p > 32 || (*p == END_MARK && p == data_end)) return nullptr;
    return p;
}

// From P: the rest of the line and a LF or CR LF line end. Returns the first
// byte of the next line, or null when the line ends otherwise (a lone CR, a
// byte 26, the end of the buffer).
[[gnu::always_inline]] inline const unsigned char* past_line_end(const unsigned char* p) {
    while (*p != '\n' && *p != '\r' && *p != END_MARK) ++p;
    // The sentinel is a 26, so a LF found here lies inside the data, and so
    // does a LF behind a CR.
    if (*p == '\n') return p + 1;
    if (*p == '\r' && p[1] == '\n') return p + 2;
    return nullptr;
}

// From P: two unsigned decimal tokens and a third, signed with SIGNED_LAST,
// none with a + sign, each ended by a blank other than 26, and the line end
// behind them. Returns the first byte of the next line, or null. The usual
// edge line, "A B W" and LF, costs no scan but the digits' own.
template <bool SIGNED_LAST>
[[gnu::always_inline]] inline const unsigned char* plain_line_of_three(const unsigned char* p, LineOfThree& line) {
    std::uint32_t m;
    if (!(p = past_blanks(p)) || !(p = digits(p, 4294967295u, line.a)) || !ends_token(*p)) return nullptr;
    if (!(p = past_blanks(p + 1)) || !(p = digits(p, 4294967295u, line.b)) || !ends_token(*p)) return nullptr;
    if (!(p = past_blanks(p + 1))) return nullptr;
    const bool negative = SIGNED_LAST && *p == '-';
    if (!(p = digits(p + negative, negative ? 2147483648u : 2147483647u, m))) return nullptr;
    line.c = static_cast<std::int32_t>(negative ? 0u - m : m);
    // The usual line end, taken before the general scan: 4% of the task's
    // instructions.
    if (*p == '\n') return p + 1;
    if (!ends_token(*p)) return nullptr;
    return past_line_end(p);
}

// Moves F to P; consuming the last byte of the buffer refills it at once.
[[gnu::always_inline]] inline void commit(TextFile& f, const unsigned char* p) {
    f.position = static_cast<std::int32_t>(p - f.buffer);
    if (f.position == f.end) refill_after_consuming_last(f);
}

}  // namespace fast

inline std::int32_t read_signed(TextFile& f) {
    if (fast::usable(f)) {
        std::uint32_t m;
        bool negative;
        const unsigned char* end = fast::plain_decimal<true>(f.buffer + f.position, f.buffer + f.end, m, negative);
        if (end) {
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
        const unsigned char* end = fast::plain_decimal<false>(f.buffer + f.position, f.buffer + f.end, m, negative);
        if (end) {
            f.position = static_cast<std::int32_t>(end - f.buffer);
            return m;
        }
    }
    return read_unsigned_general(f);
}

inline void skip_line(TextFile& f) {
    if (fast::usable(f)) {
        if (const unsigned char* next = fast::past_line_end(f.buffer + f.position)) {
            fast::commit(f, next);
            return;
        }
    }
    skip_line_general(f);
}

[[gnu::always_inline]] inline LineOfThree read_line_of_three(TextFile& f) {
    if (fast::usable(f)) {
        LineOfThree line;
        if (const unsigned char* next = fast::plain_line_of_three<true>(f.buffer + f.position, line)) {
            fast::commit(f, next);
            return line;
        }
    }
    return read_line_of_three_general(f);
}

inline bool reads_only_zeros(TextFile& f) {
    if (fast::usable(f) && f.position < f.end && f.buffer[f.position] != fast::END_MARK) return false;
    return reads_only_zeros_general(f);
}

template <class Take>
[[gnu::always_inline]] inline void read_plain_lines_of_three(TextFile& f, Take take) {
    if (!fast::usable(f)) return;
    const unsigned char* const data_end = f.buffer + f.end;
    const unsigned char* p = f.buffer + f.position;
    LineOfThree line;
    // No sign here: a line with one ends the run, and read_line_of_three
    // takes it in place. The run's loop keeps all its numbers in registers
    // that way.
    while ((p = fast::plain_line_of_three<false>(p, line))) {
        if (p == data_end) {
            fast::commit(f, p);
            take(line);
            return;
        }
        f.position = static_cast<std::int32_t>(p - f.buffer);
        if (!take(line)) return;
    }
}

}  // namespace textio
