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
// once. The edge-line steps take a trace (trace.h), as the general rules do,
// so that the jury's traced reads take these very steps.
//
// Every step here is callable beside its general twin (textfile.h), so that
// the unit tests hold each one to the general rules in the same binary; built
// with MSTCHECK_FAST_PATHS=0, every read goes to the general rules.
//
// On x86 the usual edge line also has an SSE2 step (namespace sse2), with the
// same result as the scalar step for every line; the edge reader takes it on
// x86-64, and in the 32-bit build when CPUID says that the processor has
// SSE2. On any other processor the scalar step stays. The same holds for
// the check of the usual line without its numbers (usual_line_end), by
// which the streaming pass passes over the edge lines that no answer names;
// its plain twin is the full read of the line, which finds such a line valid
// and in range and ends where the check ends. Whole runs of such lines are
// also checked a block of 64 bytes at a time (sse2::Blocks, and on x86-64
// avx2::Blocks where CPUID says yes), whose plain twin is the per-line
// check line after line (LineByLine).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "textio/byte_runs.h"
#include "textio/number.h"
#include "textio/runtime.h"
#include "textio/text_buffer.h"
#include "textio/trace.h"

namespace textio {
namespace fast {

inline bool usable(const TextFile& f) { return ENABLED && io_error == 0 && f.state == FileState::reading; }

inline bool is_digit(unsigned char c) { return static_cast<std::uint32_t>(c) - '0' < 10u; }

// From P past the blanks; null at a byte 26.
[[gnu::always_inline]] inline const unsigned char* past_blanks(const unsigned char* p) {
    while (*p <= 32) {
        if (*p == END_MARK) return nullptr;
        ++p;
    }
    return p;
}

// Eight bytes at a time, the first byte the lowest.
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the first byte must be the lowest");
#endif

// B in every byte of a word, in every 16-bit half of a 32-bit one, and in
// every 32-bit half.
constexpr std::uint64_t every_byte(std::uint64_t b) { return 0x0101010101010101u * b; }
constexpr std::uint64_t every_pair(std::uint64_t b) { return 0x0001000100010001u * b; }
constexpr std::uint64_t every_four(std::uint64_t b) { return 0x0000000100000001u * b; }

// How many bytes come before the first one whose bit 7 is set in MARKS, 8
// when none is. BY_HALVES counts in the two 32-bit halves, one instruction
// each, as the 32-bit build does, where a 64-bit count is a call.
template <bool BY_HALVES = (sizeof(void*) < 8)>
inline int bytes_before_mark(std::uint64_t marks) {
    if constexpr (BY_HALVES) {
        const auto low = static_cast<std::uint32_t>(marks);
        const auto high = static_cast<std::uint32_t>(marks >> 32);
        return low != 0 ? trailing_zeros(low) / 8 : high != 0 ? 4 + trailing_zeros(high) / 8 : 8;
    }
    return marks != 0 ? trailing_zeros(marks) / 8 : 8;
}

// How many of the eight bytes lead as decimal digits: 8 when all do. Minus
// '0', a digit is 0..9; adding 0x7F - 9 carries any greater byte (':' is 10)
// into bit 7, and a byte below '0' has it set already. A borrow or a carry
// can only reach bytes behind the first such byte, which are not counted.
template <bool BY_HALVES = (sizeof(void*) < 8)>
inline int leading_digit_count(std::uint64_t chunk) {
    const std::uint64_t v = chunk - every_byte('0');
    return bytes_before_mark<BY_HALVES>((v | (v + every_byte(0x7F - 9))) & every_byte(0x80));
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
template <class Trace = NoTrace>
[[gnu::always_inline]] inline const unsigned char* past_line_end(const unsigned char* p, Trace trace = {}) {
    const unsigned char* const text = p;
    while (*p != '\n' && *p != '\r' && *p != END_MARK) ++p;
    trace.line_text(text, p);
    // The sentinel is a 26, so a LF found here lies inside the data, and so
    // does a LF behind a CR.
    if (*p == '\n') return p + 1;
    if (*p == '\r' && p[1] == '\n') return p + 2;
    return nullptr;
}

// From P: two unsigned decimal tokens and a third, signed with SIGNED_LAST,
// none with a + sign, each ended by a blank other than 26, and the line end
// behind them; TRACE sees the blanks and the text behind the third (trace.h).
// Returns the first byte of the next line, or null. The usual edge line,
// "A B W" and LF, costs no scan but the digits' own.
template <bool SIGNED_LAST, class Trace = NoTrace>
[[gnu::always_inline]] inline const unsigned char* plain_line_of_three(const unsigned char* p, LineOfThree& line,
                                                                       Trace trace = {}) {
    constexpr std::uint32_t END_POINT_LIMIT = magnitude_limit(false, 10, false);
    std::uint32_t m;
    const unsigned char* q;
    if (!(q = past_blanks(p)) || !trace.in_place_start(p, q)) return nullptr;
    if (!(p = digits(q, END_POINT_LIMIT, line.a)) || !ends_token(*p)) return nullptr;
    if (!(q = past_blanks(p + 1)) || !trace.in_place_gap(p, q)) return nullptr;
    if (!(p = digits(q, END_POINT_LIMIT, line.b)) || !ends_token(*p)) return nullptr;
    if (!(q = past_blanks(p + 1)) || !trace.in_place_gap(p, q)) return nullptr;
    const bool negative = SIGNED_LAST && *q == '-';
    if (!(p = digits(q + negative, magnitude_limit(true, 10, negative), m))) return nullptr;
    line.c = static_cast<std::int32_t>(negative ? 0u - m : m);
    // The usual line end, taken before the general scan: 4% of the task's
    // instructions.
    if (*p == '\n') return p + 1;
    if (!ends_token(*p)) return nullptr;
    return past_line_end(p, trace);
}

// What the check of the usual line learns of its end points beyond their
// form: nothing, or (PointBound) whether both lie in 1 .. MAX. The end
// points' values come off the path from one line to the next, so the check
// waits on them no longer than on their form.
struct NoPointBound {
    void take(std::uint64_t, int) {}
};
struct PointBound {
    std::uint32_t max;
    bool within = true;
    // The point of N (1 .. 4) digits that lead CHUNK.
    void take(std::uint64_t chunk, int n) { within &= value_of_leading_digits(chunk, n) - 1u < max; }
};

// From P: the usual edge line, "A B W" and a LF or CR LF line end, A and B
// of 1 to 4 decimal digits and W of 1 to 9, with one space behind A and one
// behind B. Returns the first byte of the next line, or null for any other
// line. Nothing is converted: the form alone says what the full read of
// the line (read_line_of_three) would find, two end points below 10000 and
// a cost of at most 999999999, with no error, ending where this step ends.
// For a line whose numbers nobody asks for, that is all there is to know,
// but for POINTS, which may ask where the end points lie.
template <class Points>
[[gnu::always_inline]] inline const unsigned char* usual_line_end(const unsigned char* p, Points& points) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    int n = leading_digit_count(chunk);
    if (n - 1u >= 4u || p[n] != ' ') return nullptr;
    points.take(chunk, n);
    p += n + 1;
    std::memcpy(&chunk, p, 8);
    n = leading_digit_count(chunk);
    if (n - 1u >= 4u || p[n] != ' ') return nullptr;
    points.take(chunk, n);
    p += n + 1;
    std::memcpy(&chunk, p, 8);
    n = leading_digit_count(chunk);
    if (n == 0) return nullptr;
    if (n == 8 && is_digit(p[8])) {
        if (is_digit(p[9])) return nullptr;
        n = 9;
    }
    p += n;
    if (*p == '\n') return p + 1;
    if (*p == '\r' && p[1] == '\n') return p + 2;
    return nullptr;
}

[[gnu::always_inline]] inline const unsigned char* usual_line_end(const unsigned char* p) {
    NoPointBound points;
    return fast::usual_line_end(p, points);
}

// The usual lines checked a block of 64 bytes at a time: the lines of the
// usual form that end in a LF (a CR LF line, like any other, is left to the
// per-line steps). An implementation classes the bytes of a block into
// bits, bit I for byte I: digits, spaces and LFs, and for a bound on the end
// points the zeros and the digits not below the bound's first. From the
// bits alone, and what the block before hands on, come the places where the
// form breaks; every line that ends before the first of them is a usual
// line, and the lines are counted by their LFs. No block waits for where a
// line ends, as the per-line step does before it starts the next line:
// blocks follow each other as fast as they are classed.

// A bound on the end points of four digits: its first digit, and all four
// as one word, the first digit highest.
struct BoundDigits {
    unsigned char first;
    std::uint32_t highest_first;
};

// A block's bits fill a word of 64 bits, bit I for byte I.
using BlockWord = std::uint64_t;
inline constexpr int BLOCK_BYTES = 8 * sizeof(BlockWord);

struct BlockBits {
    BlockWord digit;
    BlockWord space;
    BlockWord lf;
    // With a bound only: zeros, and digits not below the bound's first.
    BlockWord zero;
    BlockWord high;
    // By SSE2, which has no POPCNT: how many LFs the whole block holds,
    // counted as its bytes are classed.
    std::int32_t lf_count;
};

inline constexpr BlockWord LAST_BIT = BlockWord{1} << (BLOCK_BYTES - 1);

// What comes into a block's first byte from the one before, for the runs of
// digits behind separators of one kind: a separator in the last byte
// (SEED), or such a run still open at its end (CARRY).
struct RunCarry {
    BlockWord seed = 0;
    BlockWord carry = 0;
};

// What a block hands on to the next: its own bits, on whose last ones the
// first bytes of the next block look back. Before the first block of a
// run stands, in effect, the LF that ended the line before.
struct BlockCarry {
    BlockWord digit = 0;
    BlockWord digit_pairs = 0;
    BlockWord digit_fours = 0;
    BlockWord high = 0;
    BlockWord separator = LAST_BIT;
    // The order of the separators by SSE2 (form_breaks): for the runs behind
    // a LF, behind a line's first space and behind its second, what comes
    // into the block's first byte.
    RunCarry behind_lf = {1, 0};
    RunCarry behind_first_space;
    RunCarry behind_second_space;
    BlockWord from_separator_by_zeros = LAST_BIT;
};

// BITS moved K places up, the last K bits of the block before coming in
// at the bottom: bit I says what byte I - K is.
[[gnu::always_inline]] inline BlockWord behind(BlockWord bits, BlockWord before, int k) {
    return bits << k | before >> (BLOCK_BYTES - k);
}

// The bytes that SEEDS reach through a run of up to 15 bytes of THROUGH
// after them, the run at the start of the block going on from BEFORE, the
// reach of the block before. A longer run is not reached through, and the
// form breaks there: no number of a usual line is that long.
[[gnu::always_inline]] inline BlockWord reach(BlockWord seeds, BlockWord through, BlockWord before) {
    BlockWord reached = seeds | (through & before >> (BLOCK_BYTES - 1));
    BlockWord run = through;
    reached |= reached << 1 & run;
    run &= run << 1;
    reached |= reached << 2 & run;
    run &= run << 2;
    reached |= reached << 4 & run;
    run &= run << 4;
    return reached | (reached << 8 & run);
}

// The first byte behind the run of DIGITS that follows each bit of FROM: a
// carry through the run, as an addition makes it, so that no run waits for
// the one before. A bit of FROM with no digit behind it reaches nothing.
[[gnu::always_inline]] inline BlockWord behind_runs(BlockWord from, BlockWord digits, RunCarry& in) {
    const BlockWord seeds = (from << 1 | in.seed) & digits;
    BlockWord sum = 0;
    const bool over = __builtin_add_overflow(seeds, digits, &sum);
    const bool over_again = __builtin_add_overflow(sum, in.carry, &sum);
    in.seed = from >> (BLOCK_BYTES - 1);
    in.carry = over || over_again;
    return sum & ~digits;
}

// The bytes of a block where the usual form breaks; CARRY goes from what the
// block before handed on to what this one hands on. With BOUND (of the
// block at P), also where an end point lies outside 1 .. the bound: one of
// zeros alone, or one of four digits above the bound's. One of fewer digits
// is below any bound of four; one of four whose first digit is below the
// bound's is too, and the few others are compared whole. With
// ORDER_GIVEN, ORDER holds the breaks in the order of the separators,
// found by the caller (avx2::usual_lines_of_blocks).
template <bool BOUND, bool ORDER_GIVEN>
[[gnu::always_inline]] inline BlockWord form_breaks(const BlockBits& bits, BlockCarry& carry, const unsigned char* p,
                                                    const BoundDigits& bound, BlockWord order) {
    const BlockWord separator = bits.space | bits.lf;
    // A byte of no other kind; a separator behind another, or first on its
    // line.
    BlockWord breaks = ~(bits.digit | separator) | (separator & behind(separator, carry.separator, 1));
    // A space behind 5 digits, a LF behind 10. Bit I of pairs: bytes I - 1
    // and I - 2 are digits; of fours, bytes I - 1 .. I - 4.
    const BlockWord pairs = behind(bits.digit, carry.digit, 1) & behind(bits.digit, carry.digit, 2);
    const BlockWord fours = pairs & behind(pairs, carry.digit_pairs, 2);
    breaks |= bits.space & fours & behind(bits.digit, carry.digit, 5);
    breaks |= bits.lf & fours & behind(fours, carry.digit_fours, 4) & behind(pairs, carry.digit_pairs, 8);
    if constexpr (ORDER_GIVEN) {
        breaks |= order;
    } else {
        // With no two separators in a row and none first on its line, the
        // separator behind a LF must be a space, the one behind that a
        // space, and the one behind that a LF: the line is "A B W".
        const BlockWord first = behind_runs(bits.lf, bits.digit, carry.behind_lf);
        const BlockWord second = behind_runs(first & bits.space, bits.digit, carry.behind_first_space);
        const BlockWord third = behind_runs(second & bits.space, bits.digit, carry.behind_second_space);
        breaks |= ((first | second) & ~bits.space) | (third & ~bits.lf);
    }
    if constexpr (BOUND) {
        const BlockWord from_separator_by_zeros = reach(separator, bits.zero, carry.from_separator_by_zeros);
        breaks |= bits.space & behind(from_separator_by_zeros, carry.from_separator_by_zeros, 1);
        // The four digits of such a point start 4 bytes before its space,
        // inside the run: a point of the first block has no digits before it.
        for (BlockWord high = bits.space & fours & behind(bits.high, carry.high, 4); high != 0; high &= high - 1) {
            const int at = trailing_zeros(high);
            std::uint32_t digits;
            std::memcpy(&digits, p + at - 4, 4);
            if (__builtin_bswap32(digits) > bound.highest_first) breaks |= BlockWord{1} << at;
        }
        carry.from_separator_by_zeros = from_separator_by_zeros;
        carry.high = bits.high;
    }
    carry.digit = bits.digit;
    carry.digit_pairs = pairs;
    carry.digit_fours = fours;
    carry.separator = separator;
    return breaks;
}

// The set bits, by the instruction where the implementation has one.
template <bool BY_INSTRUCTION>
[[gnu::always_inline]] inline std::int32_t bit_count(BlockWord bits) {
    if constexpr (BY_INSTRUCTION) {
        return __builtin_popcountll(bits);
    } else {
        bits -= bits >> 1 & every_byte(0x55);
        bits = (bits & every_byte(0x33)) + (bits >> 2 & every_byte(0x33));
        bits = (bits + (bits >> 4)) & every_byte(0x0F);
        return static_cast<std::int32_t>((bits * every_byte(1)) >> (BLOCK_BYTES - 8));
    }
}

// A run of blocks from the start of a line: how many usual lines it passed
// over, and the first byte behind the last of them.
struct UsualLines {
    const unsigned char* end;
    std::int32_t count;
};

// The lines of the block at P that end before the first break in the form,
// into RUN, up to ROOM lines in all: true when the next block may go on.
// With BMI2, the breaks in the order of the separators are given (ORDER),
// and the bits counted by POPCNT.
template <bool BOUND, bool BMI2>
[[gnu::always_inline]] inline bool take_usual_lines(UsualLines& run, std::int32_t room, const unsigned char* p,
                                                    const BlockBits& bits, BlockCarry& carry, const BoundDigits& bound,
                                                    BlockWord order = 0) {
    const BlockWord breaks = form_breaks<BOUND, BMI2>(bits, carry, p, bound, order);
    // The LFs below the lowest break: all of them when there is none.
    BlockWord ends = bits.lf & ((breaks & (0 - breaks)) - 1);
    const std::int32_t count = BMI2 || breaks != 0 ? bit_count<BMI2>(ends) : bits.lf_count;
    if (count >= room - run.count) {
        for (std::int32_t more = room - run.count; more > 1; --more) ends &= ends - 1;
        run.end = p + trailing_zeros(ends) + 1;
        run.count = room;
        return false;
    }
    if (count != 0) run.end = p + BLOCK_BYTES - leading_zeros(ends);
    run.count += count;
    return breaks == 0;
}

// The digits of a bound on the end points MAX: false when it has not four
// of them, and the blocks take no line then.
inline bool bound_digits(std::uint32_t max, BoundDigits& bound) {
    if (max < 1000 || max > 9999) return false;
    bound.first = static_cast<unsigned char>('0' + max / 1000);
    bound.highest_first = 0;
    for (std::uint32_t unit = 1000; unit != 0; unit /= 10)
        bound.highest_first = bound.highest_first << 8 | ('0' + max / unit % 10);
    return true;
}

// The plain twin of the block steps, held to them by the tests: the same
// run line by line, by the per-line step (usual_line_end), over the lines
// that it passes over, that end in a LF, inside the whole blocks before the
// last byte of the data, and with a bound MAX (when not null) whose end
// points lie in 1 .. MAX.
inline UsualLines usual_lines_line_by_line(const unsigned char* p, const unsigned char* data_end, std::int32_t room,
                                           const std::uint32_t* max) {
    UsualLines run{p, 0};
    BoundDigits bound;
    if (max != nullptr && !bound_digits(*max, bound)) return run;
    const std::ptrdiff_t size = data_end - p;
    const unsigned char* const blocks_end = p + (size > 0 ? (size - 1) / BLOCK_BYTES * BLOCK_BYTES : 0);
    while (run.count < room) {
        PointBound points{max != nullptr ? *max : 0};
        const unsigned char* const next = usual_line_end(run.end, points);
        if (next == nullptr || next[-2] == '\r' || next > blocks_end || (max != nullptr && !points.within)) break;
        run = {next, run.count + 1};
    }
    return run;
}

struct LineByLine {
    static UsualLines lines(const unsigned char* p, const unsigned char* data_end, std::int32_t room) {
        return usual_lines_line_by_line(p, data_end, room, nullptr);
    }
    static UsualLines lines_within(const unsigned char* p, const unsigned char* data_end, std::int32_t room,
                                   std::uint32_t max) {
        return usual_lines_line_by_line(p, data_end, room, &max);
    }
};

#if MSTCHECK_SSE2_LINES
namespace sse2 {

// Bit I set when byte P[I] of the sixteen at P is a decimal digit. Plus
// 0x80 - '0', the digits become -128 .. -119, the lowest signed bytes, and
// ':' becomes -118.
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline std::uint32_t digit_bits(const unsigned char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - '0')));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(moved, _mm_set1_epi8(-128 + 10))));
}

// The lowest set bit of BITS, which has bit 31 set.
[[gnu::always_inline]] inline int lowest_bit(std::uint32_t bits) { return trailing_zeros(bits | 0x80000000u); }

// The shift that moves N digits to the top of a lane of BYTES bytes.
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline __m128i to_top(int bytes, int n) {
    return _mm_cvtsi32_si128(8 * (bytes - n));
}

// The numbers of the usual edge line at P: "A B W" with a space behind A and
// behind B, A and B of 1 to 4 digits (a point is at most 4096) and W of 1 to
// 9, all in the first 31 bytes. Returns the byte behind W, or null for any
// other line, leaving LINE undefined. The first 32 bytes are classed at
// once: the first three bytes in them that are no digits are the two spaces
// and the byte behind W. The digits then go to the tops of their lanes, A
// and B in 32 bits each and W in 64, and come together in two multiply-adds:
// pairs of digits, then fours.
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline const unsigned char* usual_numbers(const unsigned char* p,
                                                                                       LineOfThree& line) {
    // Byte 31 counts as no digit: it ends every run, and a line that
    // reaches it goes to the scalar step.
    const std::uint32_t not_digit = ~(digit_bits(p) | digit_bits(p + 16) << 16) | 0x80000000u;
    const std::uint32_t behind_a = not_digit & (not_digit - 1);
    const int a_end = lowest_bit(not_digit);
    const int b_end = lowest_bit(behind_a);
    const int w_end = lowest_bit(behind_a & (behind_a - 1));
    const int a_digits = a_end, b_digits = b_end - a_end - 1, w_digits = w_end - b_end - 1;
    if (((a_digits - 1u) | (b_digits - 1u)) >= 4u || w_digits - 1u >= 9u || w_end == 31 || p[a_end] != ' ' ||
        p[b_end] != ' ')
        return nullptr;

    const __m128i a = _mm_sll_epi32(_mm_loadu_si32(p), to_top(4, a_digits));
    const __m128i b = _mm_sll_epi32(_mm_loadu_si32(p + a_end + 1), to_top(4, b_digits));
    const __m128i w = _mm_sll_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + b_end + 1)),
                                    to_top(8, w_digits < 8 ? w_digits : 8));
    // Bytes A0..A3 B0..B3 W0..W7 as the values 0..9, the zeros shifted in
    // staying 0.
    const __m128i digits = _mm_subs_epu8(_mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), w), _mm_set1_epi8('0'));
    // The words 10, 1 and 100, 1 and 10000, 1: the lower word is the
    // earlier, higher part.
    const __m128i zero = _mm_setzero_si128();
    const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), _mm_set1_epi32(0x0001000A)),
                                          _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), _mm_set1_epi32(0x0001000A)));
    // A, B, and W's first four and next four digits, each below 10000: the
    // low word of its 32 bits.
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
    line.a = static_cast<std::uint32_t>(_mm_extract_epi16(fours, 0));
    line.b = static_cast<std::uint32_t>(_mm_extract_epi16(fours, 2));
    std::uint32_t m = static_cast<std::uint32_t>(_mm_extract_epi16(fours, 4)) * 10000u +
                      static_cast<std::uint32_t>(_mm_extract_epi16(fours, 6));
    if (w_digits == 9) m = m * 10 + (p[w_end - 1] - '0');
    line.c = static_cast<std::int32_t>(m);
    return p + w_end;
}

// The SSE2 twin of fast::usual_line_end: the same result for every line.
// The first three bytes that are no digits, found as usual_numbers finds
// them, must be the two spaces and the line end.
template <class Points>
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline const unsigned char* usual_line_end(const unsigned char* p,
                                                                                        Points& points) {
    const std::uint32_t not_digit = ~(digit_bits(p) | digit_bits(p + 16) << 16) | 0x80000000u;
    const std::uint32_t behind_a = not_digit & (not_digit - 1);
    const int a_end = lowest_bit(not_digit);
    const int b_end = lowest_bit(behind_a);
    const int w_end = lowest_bit(behind_a & (behind_a - 1));
    // At most 4 + 1 + 4 + 1 + 9 bytes: W ends before byte 31, which ends
    // every run.
    if (((a_end - 1u) | (b_end - a_end - 2u)) >= 4u || w_end - b_end - 2u >= 9u || p[a_end] != ' ' || p[b_end] != ' ')
        return nullptr;
    if constexpr (!std::is_same_v<Points, NoPointBound>) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        points.take(chunk, a_end);
        std::memcpy(&chunk, p + a_end + 1, 8);
        points.take(chunk, b_end - a_end - 1);
    }
    if (p[w_end] == '\n') return p + w_end + 1;
    if (p[w_end] == '\r' && p[w_end + 1] == '\n') return p + w_end + 2;
    return nullptr;
}

[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline const unsigned char* usual_line_end(const unsigned char* p) {
    NoPointBound points;
    return sse2::usual_line_end(p, points);
}

// The SSE2 twin of fast::plain_line_of_three: the same result for every
// line. The usual line's numbers by usual_numbers, and from the byte behind
// W on as the scalar step goes on; any other line by the scalar step.
template <bool SIGNED_LAST, class Trace = NoTrace>
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline const unsigned char* plain_line_of_three(const unsigned char* p,
                                                                                             LineOfThree& line,
                                                                                             Trace trace = {}) {
    const unsigned char* const behind = usual_numbers(p, line);
    if (behind == nullptr) return fast::plain_line_of_three<SIGNED_LAST>(p, line, trace);
    if (*behind == '\n') return behind + 1;
    if (!ends_token(*behind)) return nullptr;
    return past_line_end(behind, trace);
}

// Bit I set for byte I of HITS that is set, moved to the I-th bit of a block.
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline BlockWord bits_of(__m128i hits, int at) {
    return BlockWord{static_cast<std::uint16_t>(_mm_movemask_epi8(hits))} << at;
}

// The bits of the block at P (fast::BlockBits), sixteen bytes at a time,
// with BOUND against the first digit of the bound.
template <bool BOUND>
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline BlockBits block_bits(const unsigned char* p,
                                                                         const BoundDigits& bound) {
    BlockBits bits{};
    // Each LF byte adds 1 to its place; the sums of bytes then add them up.
    __m128i lfs = _mm_setzero_si128();
    for (int i = 0; i < BLOCK_BYTES; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // As in digit_bits: the digits are the lowest signed bytes.
        const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - '0')));
        const __m128i digit = _mm_cmplt_epi8(moved, _mm_set1_epi8(-128 + 10));
        const __m128i lf = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'));
        bits.digit |= bits_of(digit, i);
        bits.space |= bits_of(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')), i);
        bits.lf |= bits_of(lf, i);
        lfs = _mm_sub_epi8(lfs, lf);
        if constexpr (BOUND) {
            bits.zero |= bits_of(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('0')), i);
            const __m128i not_below =
                _mm_cmpgt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + (bound.first - '0') - 1)));
            bits.high |= bits_of(_mm_and_si128(digit, not_below), i);
        }
    }
    const __m128i sums = _mm_sad_epu8(lfs, _mm_setzero_si128());
    bits.lf_count = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums));
    return bits;
}

// The usual lines from P, a line start, at most ROOM of them, by blocks
// that end before DATA_END's last byte: a line passed over never ends at
// the end of the buffer, where the reader hands over to refill it.
template <bool BOUND>
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline UsualLines usual_lines_of_blocks(const unsigned char* p,
                                                                                     const unsigned char* data_end,
                                                                                     std::int32_t room,
                                                                                     const BoundDigits& bound) {
    UsualLines run{p, 0};
    BlockCarry carry;
    while (run.count < room && data_end - p > BLOCK_BYTES &&
           take_usual_lines<BOUND, false>(run, room, p, block_bits<BOUND>(p, bound), carry, bound))
        p += BLOCK_BYTES;
    return run;
}

// The block step by SSE2: one call a run of blocks, which passes over
// thousands of lines of a large task.
struct Blocks {
    [[gnu::noinline, MSTCHECK_SSE2_TARGET]] static UsualLines lines(const unsigned char* p,
                                                                    const unsigned char* data_end, std::int32_t room) {
        return usual_lines_of_blocks<false>(p, data_end, room, BoundDigits{});
    }
    // Only lines whose end points lie in 1 .. MAX by their digits.
    [[gnu::noinline, MSTCHECK_SSE2_TARGET]] static UsualLines lines_within(const unsigned char* p,
                                                                           const unsigned char* data_end,
                                                                           std::int32_t room, std::uint32_t max) {
        BoundDigits bound;
        if (!bound_digits(max, bound)) return {p, 0};
        return usual_lines_of_blocks<true>(p, data_end, room, bound);
    }
};

}  // namespace sse2
#endif

#if MSTCHECK_AVX2_BLOCKS
namespace avx2 {

// As sse2::block_bits, 32 bytes at a time.
template <bool BOUND>
[[gnu::always_inline, MSTCHECK_AVX2_TARGET]] inline BlockBits block_bits(const unsigned char* p,
                                                                         const BoundDigits& bound) {
    BlockBits bits{};
    for (int i = 0; i < BLOCK_BYTES; i += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i moved = _mm256_add_epi8(bytes, _mm256_set1_epi8(static_cast<char>(0x80 - '0')));
        const __m256i digit = _mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 10), moved);
        bits.digit |= bits_of(digit, i);
        bits.space |= bits_of(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(' ')), i);
        bits.lf |= bits_of(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')), i);
        if constexpr (BOUND) {
            bits.zero |= bits_of(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('0')), i);
            const __m256i not_below =
                _mm256_cmpgt_epi8(moved, _mm256_set1_epi8(static_cast<char>(-128 + (bound.first - '0') - 1)));
            bits.high |= bits_of(_mm256_and_si256(digit, not_below), i);
        }
    }
    return bits;
}

// Every third bit from bit FIRST on.
constexpr BlockWord every_third_bit(int first) {
    BlockWord bits = 0;
    for (int i = first; i < BLOCK_BYTES; i += 3) bits |= BlockWord{1} << i;
    return bits;
}

// Where the LFs stand among the separators of a block, when PHASE (0 .. 2)
// separators of the line at hand came before it: every third from the one
// that ends that line. PDEP lays them on the separators' places.
inline constexpr BlockWord LF_AMONG_SEPARATORS[3] = {every_third_bit(2), every_third_bit(1), every_third_bit(0)};

// As sse2::usual_lines_of_blocks; the order of the separators is held to
// the order space, space, LF by PDEP and the count of separators, instead
// of by where each one's run of digits reaches.
template <bool BOUND>
[[gnu::always_inline, MSTCHECK_AVX2_TARGET]] inline UsualLines usual_lines_of_blocks(const unsigned char* p,
                                                                                     const unsigned char* data_end,
                                                                                     std::int32_t room,
                                                                                     const BoundDigits& bound) {
    UsualLines run{p, 0};
    BlockCarry carry;
    std::uint32_t phase = 0;
    while (run.count < room && data_end - p > BLOCK_BYTES) {
        const BlockBits bits = block_bits<BOUND>(p, bound);
        const BlockWord separator = bits.space | bits.lf;
        const BlockWord order = separator & (_pdep_u64(LF_AMONG_SEPARATORS[phase], separator) ^ bits.lf);
        phase = (phase + static_cast<std::uint32_t>(_mm_popcnt_u64(separator))) % 3;
        if (!take_usual_lines<BOUND, true>(run, room, p, bits, carry, bound, order)) break;
        p += BLOCK_BYTES;
    }
    return run;
}

// The block step by AVX2 and BMI2, as sse2::Blocks.
struct Blocks {
    [[gnu::noinline, MSTCHECK_AVX2_TARGET]] static UsualLines lines(const unsigned char* p,
                                                                    const unsigned char* data_end, std::int32_t room) {
        return usual_lines_of_blocks<false>(p, data_end, room, BoundDigits{});
    }
    [[gnu::noinline, MSTCHECK_AVX2_TARGET]] static UsualLines lines_within(const unsigned char* p,
                                                                           const unsigned char* data_end,
                                                                           std::int32_t room, std::uint32_t max) {
        BoundDigits bound;
        if (!bound_digits(max, bound)) return {p, 0};
        return usual_lines_of_blocks<true>(p, data_end, room, bound);
    }
};

}  // namespace avx2
#endif

// Moves F to P; consuming the last byte of the buffer refills it at once.
[[gnu::always_inline]] inline void commit(TextFile& f, const unsigned char* p) {
    f.position = static_cast<std::int32_t>(p - f.buffer);
    if (f.position == f.end) refill_after_consuming_last(f);
}

}  // namespace fast

// A read in place when the token is plain, else by the general rules.
template <bool SIGNED>
inline std::conditional_t<SIGNED, std::int32_t, std::uint32_t> read_number(TextFile& f) {
    if (fast::usable(f)) {
        std::uint32_t m;
        bool negative;
        const unsigned char* end = fast::plain_decimal<SIGNED>(f.buffer + f.position, f.buffer + f.end, m, negative);
        if (end) {
            f.position = static_cast<std::int32_t>(end - f.buffer);
            if constexpr (SIGNED) return static_cast<std::int32_t>(negative ? 0u - m : m);
            return m;
        }
    }
    if constexpr (SIGNED) return read_signed_general(f);
    return read_unsigned_general(f);
}

inline std::int32_t read_signed(TextFile& f) { return read_number<true>(f); }
inline std::uint32_t read_unsigned(TextFile& f) { return read_number<false>(f); }

inline void skip_line(TextFile& f) {
    if (fast::usable(f) && !passed_over_aside(f)) {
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

namespace fast {

// The plain number at P, after the bytes that the end-of-data test passes
// over: stores it and returns the byte behind it, or null when the number
// there is not plain (no digit, more than the signed limit, a byte behind
// it that the test does not pass over). The sentinel, a 26, ends the blanks
// and the digits at the end of the buffer.
// Whether the N (1 .. 8) digits that lead CHUNK read as a number in
// 1 .. MAX, told by their bytes alone, with no conversion: for a number of
// fewer digits than MAX, that they are not all zeros; for one of as many,
// that they are not above MAX's, compared as one word, the first digit
// highest. False for anything else, a longer number too, which leading
// zeros may leave inside yet: the caller converts then. A MAX below 1 or
// of more than 8 digits holds nothing.
class DecimalRange {
public:
    explicit DecimalRange(std::uint32_t max) {
        if (max < 1 || max > 99999999u) return;
        char text[8];
        int count = 0;
        for (std::uint32_t v = max; v != 0; v /= 10) text[count++] = static_cast<char>(v % 10);
        digits_ = count;
        while (count > 0) highest_first_ = highest_first_ << 8 | static_cast<unsigned char>(text[--count]);
    }

    [[gnu::always_inline]] bool holds(std::uint64_t chunk, int n) const {
        if (n > digits_) return false;
        // As in value_of_leading_digits: the digits' values at the top.
        const std::uint64_t v = (chunk - every_byte('0')) << (8 * (8 - n));
        if (v == 0) return false;
        return n < digits_ || __builtin_bswap64(v) <= highest_first_;
    }

private:
    int digits_ = 0;
    std::uint64_t highest_first_ = 0;
};

// TAKE gets each plain number as a value, take(value); but where it has a
// range of its own (TAKE::COUNTS_BY_RANGE), take.counted(CHUNK, N) first
// sees the N digits that lead CHUNK, and a number that it counts by their
// bytes alone (DecimalRange) is not converted at all.
template <class Take>
[[gnu::always_inline]] inline void take_number(Take& take, std::uint64_t chunk, int n) {
    if constexpr (Take::COUNTS_BY_RANGE) {
        if (take.counted(chunk, n)) return;
    }
    take(static_cast<std::int32_t>(value_of_leading_digits(chunk, n)));
}

template <class Take>
[[gnu::always_inline]] inline const unsigned char* plain_number(const unsigned char* p, Take& take) {
    while (passed_over_at_end(*p)) ++p;
    if constexpr (Take::COUNTS_BY_RANGE) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        const int n = leading_digit_count(chunk);
        if (n != 0 && passed_over_at_end(p[n]) && take.counted(chunk, n)) return p + n;
    }
    std::uint32_t value;
    const unsigned char* const behind = digits(p, magnitude_limit(true, 10, false), value);
    if (behind == nullptr || !passed_over_at_end(*behind)) return nullptr;
    take(static_cast<std::int32_t>(value));
    return behind;
}

#if MSTCHECK_SSE2_LINES
namespace sse2 {

// The bits of the 64 bytes at P by a class of 16 at a time.
template <std::uint32_t (*CLASS)(const unsigned char*)>
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline std::uint64_t bits_of_64(const unsigned char* p) {
    return CLASS(p) | std::uint64_t{CLASS(p + 16)} << 16 | std::uint64_t{CLASS(p + 32)} << 32 |
           std::uint64_t{CLASS(p + 48)} << 48;
}

// The plain numbers of the 64 bytes at P, when each of them is a digit or a
// byte that the end-of-data test passes over: every number that ends inside
// them, as plain_number would take them one after another. Returns where
// the next reading starts (the first digit of a number that runs on past
// the 64 bytes, else P + 64), or null when the bytes are not all such, or a
// number of 9 or more digits needs plain_number; the numbers taken before
// it were taken, and the reading goes on behind the last of them, BEHIND.
// The numbers' places come from two masks, so that one number's reading
// does not wait for the last one's.
template <class Take>
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline const unsigned char* plain_numbers_of_64(
    const unsigned char* p, Take& take, const unsigned char*& behind) {
    const std::uint64_t digit = bits_of_64<digit_bits>(p);
    if ((digit | bits_of_64<passed_over_bits>(p)) != ~std::uint64_t{0}) return nullptr;
    std::uint64_t starts = digit & ~(digit << 1);
    // The last digit of each number that ends inside the 64 bytes.
    std::uint64_t ends = digit & ~(digit >> 1) & ~(std::uint64_t{1} << 63);
    while (ends != 0) {
        const int first = trailing_zeros(starts);
        const int n = trailing_zeros(ends) - first + 1;
        if (n > 8) return nullptr;
        std::uint64_t chunk;
        std::memcpy(&chunk, p + first, 8);
        take_number(take, chunk, n);
        behind = p + first + n;
        starts &= starts - 1;
        ends &= ends - 1;
    }
    return starts != 0 ? p + trailing_zeros(starts) : p + 64;
}

}  // namespace sse2
#endif

}  // namespace fast

// What the loop "while not at the end of the data, read a signed number"
// reads, for as long as each number is plain: the bytes that the end-of-data
// test passes over, then 1 to 10 digits within the signed limit, followed
// by such a byte inside the data. TAKE gets each number, as the read would
// have made it with no error, or counts it (take_number); the reading stops
// before the first one that is not plain, or at the end of the data, and
// the loop's own calls go on from there. Built without the fast paths, it
// reads nothing.
template <class Take>
inline void read_plain_numbers(TextFile& f, Take& take) {
    if (!fast::usable(f)) return;
    const unsigned char* p = f.buffer + f.position;
    while (const unsigned char* const behind = fast::plain_number(p, take)) p = behind;
    f.position = static_cast<std::int32_t>(p - f.buffer);
}

#if MSTCHECK_SSE2_LINES
// The same by the SSE2 step: 64 bytes at a time while they hold only plain
// numbers and blanks, short of the sentinel; plain_number for the rest.
template <class Take>
[[gnu::always_inline, MSTCHECK_SSE2_TARGET]] inline void read_plain_numbers_sse2(TextFile& f, Take& take) {
    if (!fast::usable(f)) return;
    const unsigned char* p = f.buffer + f.position;
    const unsigned char* const data_end = f.buffer + f.end;
    for (;;) {
        const unsigned char* behind = p;
        const unsigned char* next = p + 64 <= data_end ? fast::sse2::plain_numbers_of_64(p, take, behind) : nullptr;
        if (next != nullptr) {
            p = next;
            continue;
        }
        p = behind;
        if (!(behind = fast::plain_number(p, take))) break;
        p = behind;
    }
    f.position = static_cast<std::int32_t>(p - f.buffer);
}
#endif

inline bool reads_only_zeros(TextFile& f) {
    if (fast::usable(f) && f.position < f.end && f.buffer[f.position] != END_MARK) return false;
    return reads_only_zeros_general(f);
}

// Where the end points of a usual line that a reader passes over lie: in
// 1 .. max or not.
using PointBound = fast::PointBound;
// Whether a number's digits read as a number in 1 .. max, by their bytes.
using DecimalRange = fast::DecimalRange;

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
        // No sign here: a line with one goes to read_line_of_three, which
        // takes it in place too. The common line keeps all its numbers in
        // registers that way.
        LineOfThree line;
        return after_step(p_ != nullptr ? fast::plain_line_of_three<false>(p_, line) : nullptr, line);
    }

#if MSTCHECK_SSE2_LINES
    // The same by the SSE2 step, for code built for SSE2 on a processor
    // that has it (fast::sse2::usable).
    [[gnu::always_inline, MSTCHECK_SSE2_TARGET]] LineOfThree next_sse2() {
        LineOfThree line;
        return after_step(p_ != nullptr ? fast::sse2::plain_line_of_three<false>(p_, line) : nullptr, line);
    }
#endif

    // Passes over the line when it is of the usual form (fast::usual_line_end):
    // true, and the reader stands at the next line. Its numbers are not made;
    // the form has said all that reading them would. False for any other
    // line, with nothing consumed: next() reads it then.
    [[gnu::always_inline]] bool pass_usual() { return after_pass(p_ != nullptr ? fast::usual_line_end(p_) : nullptr); }
    // The same, and POINTS learns where the end points of a line passed
    // over lie (fast::PointBound).
    template <class Points>
    [[gnu::always_inline]] bool pass_usual(Points& points) {
        return after_pass(p_ != nullptr ? fast::usual_line_end(p_, points) : nullptr);
    }

#if MSTCHECK_SSE2_LINES
    [[gnu::always_inline, MSTCHECK_SSE2_TARGET]] bool pass_usual_sse2() {
        return after_pass(p_ != nullptr ? fast::sse2::usual_line_end(p_) : nullptr);
    }
    template <class Points>
    [[gnu::always_inline, MSTCHECK_SSE2_TARGET]] bool pass_usual_sse2(Points& points) {
        return after_pass(p_ != nullptr ? fast::sse2::usual_line_end(p_, points) : nullptr);
    }
#endif

    // Passes over the usual lines that end in a LF from here on, at most
    // ROOM of them, by the block step BLOCKS (fast::sse2::Blocks,
    // fast::avx2::Blocks): how many it passed over, the reader standing at
    // the next line. 0 with nothing consumed: the per-line steps go on.
    template <class Blocks>
    std::int32_t pass_usual_blocks(std::int32_t room) {
        return after_blocks(p_ != nullptr ? Blocks::lines(p_, data_end_, room) : fast::UsualLines{nullptr, 0});
    }
    // The same, passing over only lines whose end points lie in 1 ..
    // POINTS.max, which then learns nothing: a line whose points do not
    // ends the blocks. A bound of other than four digits passes nothing.
    template <class Blocks>
    std::int32_t pass_usual_blocks(std::int32_t room, const PointBound& points) {
        return after_blocks(p_ != nullptr ? Blocks::lines_within(p_, data_end_, room, points.max)
                                          : fast::UsualLines{nullptr, 0});
    }

    // True when every later line must read as 0 0 0. Only a line that the
    // in-place path left can be the first one past the end of the data (a
    // byte 26 or the end of the file stops that path), so after one that it
    // took, the answer is no without looking.
    bool only_zeros_left() { return !in_place_ && reads_only_zeros(f_); }

private:
    // The line that the in-place step made of the bytes at p_, ending at
    // NEXT; when the step did not take it (NEXT null), the line by
    // read_line_of_three.
    [[gnu::always_inline]] LineOfThree after_step(const unsigned char* next, const LineOfThree& line) {
        if (next != nullptr && next != data_end_) {
            p_ = next;
            in_place_ = true;
            return line;
        }
        if (next != nullptr) {  // the line used up the buffer
            fast::commit(f_, next);
            resume();
            return line;
        }
        if (p_ != nullptr) f_.position = static_cast<std::int32_t>(p_ - f_.buffer);
        const LineOfThree general = read_line_of_three(f_);
        resume();
        return general;
    }

    // A line that ends at the end of the buffer is left to next(), which
    // refills the buffer behind it.
    [[gnu::always_inline]] bool after_pass(const unsigned char* next) {
        if (next == nullptr || next == data_end_) return false;
        p_ = next;
        in_place_ = true;
        return true;
    }

    std::int32_t after_blocks(const fast::UsualLines& run) {
        if (run.count != 0) {
            p_ = run.end;
            in_place_ = true;
        }
        return run.count;
    }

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
