// The in-place reads behind the scanner's inline operations; internal to
// textio/textfile.h, which includes it last.
//
// Nearly every token of a task is a short plain decimal number inside the
// buffer, and nearly every line ends in LF or CR LF inside it. These paths
// take those cases in place; anything else (an error pending, a token near
// the buffer end, a prefix, a sign they do not take, a long token, a byte
// 26) goes to the general rules, which give the same result for the cases
// taken here. They work on a pointer into the buffer and commit nothing, so
// that a caller can take several steps in registers and store the position
// once.
//
// Built with MSTCHECK_FAST_PATHS=0, every read goes to the general rules: the
// suite run on that build proves the two alike.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "textio/number.h"

#ifndef MSTCHECK_FAST_PATHS
#define MSTCHECK_FAST_PATHS 1
#endif

namespace textio {
namespace fast {

inline constexpr bool ENABLED = MSTCHECK_FAST_PATHS != 0;
inline constexpr unsigned char END_MARK = 26;

inline bool usable(const TextFile& f) { return ENABLED && io_error == 0 && f.state == FileState::reading; }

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

// Eight bytes at a time, the first byte the lowest.
static_assert(std::endian::native == std::endian::little, "the first byte must be the lowest");

// B in every byte of a word, in every 16-bit half of a 32-bit one, and in
// every 32-bit half.
constexpr std::uint64_t every_byte(std::uint64_t b) { return 0x0101010101010101u * b; }
constexpr std::uint64_t every_pair(std::uint64_t b) { return 0x0001000100010001u * b; }
constexpr std::uint64_t every_four(std::uint64_t b) { return 0x0000000100000001u * b; }

// How many of the eight bytes lead as decimal digits: 8 when all do. Minus
// '0', a digit is 0..9; adding 0x7F - 9 carries any greater byte into bit 7,
// and a byte below '0' has it set already. A borrow or a carry can only reach
// bytes behind the first such byte, which are not counted.
inline int leading_digit_count(std::uint64_t chunk) {
    const std::uint64_t v = chunk - every_byte('0');
    const std::uint64_t non_digits = (v | (v + every_byte(0x7F - 9))) & every_byte(0x80);
    return std::countr_zero(non_digits) / 8;
}

// The value of the first N (1..8) bytes of CHUNK, all digits. Moved to the
// top with zeros before them, the digits are joined in pairs, then fours,
// then eights, each step one multiplication: a higher half times the power
// of ten of the lower half's width, plus the lower half.
inline std::uint32_t value_of_leading_digits(std::uint64_t chunk, int n) {
    std::uint64_t v = (chunk - every_byte('0')) << (8 * (8 - n));
    v = (v * 10 + (v >> 8)) & every_pair(0xFF);
    v = ((v * ((100 << 16) + 1)) >> 16) & every_four(0xFFFF);
    return static_cast<std::uint32_t>((v * ((std::uint64_t{10000} << 32) + 1)) >> 32);
}

// The tenth digit D joins M, nine digits, unless that passes LIMIT; nine
// digits never do.
[[gnu::always_inline]] inline bool append_tenth_digit(std::uint32_t& m, std::uint32_t d, std::uint32_t limit) {
    if (m > limit / 10 || (m == limit / 10 && d > limit % 10)) return false;
    m = m * 10 + d;
    return true;
}

// The digits at P, at least one and at most ten, their value at most LIMIT:
// stores the value and returns the first byte behind them, or null. Whether
// that byte ends the token is the caller's test. How many digits lead is a
// count of bits, not a branch per digit, so numbers of varying length cost
// no mispredicted jumps. The sentinel 26 ends every run of digits, so the
// load stays within the buffer's slack.
[[gnu::always_inline]] inline const unsigned char* digits(const unsigned char* p, std::uint32_t limit,
                                                          std::uint32_t& value) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    const int n = leading_digit_count(chunk);
    if (n == 0) return nullptr;
    std::uint32_t m = value_of_leading_digits(chunk, n);
    p += n;
    if (n == 8 && is_digit(*p)) {
        m = m * 10 + (*p++ - '0');
        if (is_digit(*p) && !append_tenth_digit(m, *p++ - '0', limit)) return nullptr;
    }
    value = m;
    return p;
}

// From P: the blanks, an optional sign (only + for an unsigned read) and 1 to
// 10 digits within the read's limit, followed by a blank or a byte 26 before
// DATA_END. On success stores the magnitude and the sign and returns the end
// of the token; otherwise returns null.
template <bool SIGNED>
[[gnu::always_inline]] inline const unsigned char* plain_decimal(const unsigned char* p, const unsigned char* data_end,
                                                                 std::uint32_t& magnitude, bool& negative) {
    if (!(p = past_blanks(p))) return nullptr;
    negative = SIGNED && *p == '-';
    if (negative || *p == '+') ++p;
    if (!(p = digits(p, magnitude_limit(SIGNED, 10, negative), magnitude))) return nullptr;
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
    constexpr std::uint32_t END_POINT_LIMIT = magnitude_limit(false, 10, false);
    std::uint32_t m;
    if (!(p = past_blanks(p)) || !(p = digits(p, END_POINT_LIMIT, line.a)) || !ends_token(*p)) return nullptr;
    if (!(p = past_blanks(p + 1)) || !(p = digits(p, END_POINT_LIMIT, line.b)) || !ends_token(*p)) return nullptr;
    if (!(p = past_blanks(p + 1))) return nullptr;
    const bool negative = SIGNED_LAST && *p == '-';
    if (!(p = digits(p + negative, magnitude_limit(true, 10, negative), m))) return nullptr;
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

// Reads lines of three one after another, each the same as
// read_line_of_three. Between plain lines the position stays in a register;
// F's own position is behind the last line read whenever the reader hands
// over to anything else: for a line that leaves the in-place path, and when
// the reader is gone.
class LineOfThreeReader {
public:
    explicit LineOfThreeReader(TextFile& f) : f_(f) { resume(); }
    ~LineOfThreeReader() {
        if (p_ != nullptr) f_.position = static_cast<std::int32_t>(p_ - f_.buffer);
    }
    LineOfThreeReader(const LineOfThreeReader&) = delete;
    LineOfThreeReader& operator=(const LineOfThreeReader&) = delete;

    [[gnu::always_inline]] LineOfThree next() {
        if (p_ != nullptr) {
            // No sign here: a line with one goes to read_line_of_three, which
            // takes it in place too. The common line keeps all its numbers
            // in registers that way.
            LineOfThree line;
            const unsigned char* const q = fast::plain_line_of_three<false>(p_, line);
            if (q != nullptr && q != data_end_) {
                p_ = q;
                in_place_ = true;
                return line;
            }
            if (q != nullptr) {  // the line used up the buffer
                fast::commit(f_, q);
                resume();
                return line;
            }
            f_.position = static_cast<std::int32_t>(p_ - f_.buffer);
        }
        const LineOfThree line = read_line_of_three(f_);
        resume();
        return line;
    }

    // True when every later line must read as 0 0 0. Only a line that the
    // in-place path left can be the first one past the end of the data (a
    // byte 26 or the end of the file stops that path), so after one that it
    // took, the answer is no without looking.
    bool only_zeros_left() { return !in_place_ && reads_only_zeros(f_); }

private:
    void resume() {
        p_ = fast::usable(f_) ? f_.buffer + f_.position : nullptr;
        data_end_ = f_.buffer + f_.end;
        in_place_ = false;
    }

    TextFile& f_;
    const unsigned char* p_ = nullptr;
    const unsigned char* data_end_ = nullptr;
    bool in_place_ = false;
};

}  // namespace textio
