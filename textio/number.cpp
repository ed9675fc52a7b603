/*
 * Turns a run of bytes into a 32-bit integer, or rejects it. Both converters go through parse,
 * which settles sign, base and magnitude in one pass over the bytes; they then map an invalid
 * result to 0, and the signed one applies the sign. integer_from_argument uses the signed
 * converter on a whole argument and ends the run where the converters would return false.
 */
#include "textio/number.h"

#include "textio/runtime.h"

namespace textio {
namespace {

// 99 is above each base that parse uses, so its test against the base also rejects bytes that are
// no digit at all.
std::uint32_t digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;
}

struct Parsed {
    bool valid;
    bool negative;
    std::uint32_t magnitude;
};

Parsed parse(const unsigned char* s, std::int32_t size, bool is_signed) {
    std::int32_t i = 0;
    bool negative = false;
    if (i < size && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    std::uint32_t base = 10;
    if (i < size) {
        switch (s[i]) {
            case '$':
            case 'x':
            case 'X':
                base = 16;
                ++i;
                break;
            case '%':
                base = 2;
                ++i;
                break;
            case '&':
                base = 8;
                ++i;
                break;
            case '0':
                // A 0 counts as a prefix only with an x behind it; otherwise it stays in place as
                // a digit, so a plain "0" is valid.
                if (i + 1 < size && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                    base = 16;
                    i += 2;
                }
                break;
            default: break;
        }
    }
    // Covers an empty token, a lone sign and a prefix with no digits behind it, such as "$" or
    // "0x".
    if (i == size) return {false, negative, 0};
    if (!is_signed && negative) return {false, negative, 0};
    const std::uint32_t limit = magnitude_limit(is_signed, base, negative);
    const std::uint32_t bound = limit / base;
    const std::uint32_t last_digit = limit % base;
    std::uint32_t m = 0;
    for (; i < size; ++i) {
        const std::uint32_t d = digit_value(s[i]);
        if (d >= base) return {false, negative, 0};
        // Tested before the multiplication, so m cannot wrap. For signed decimal without a minus,
        // bound is 214748364 and last_digit 7: 2147483647 passes, 2147483648 fails at its last
        // digit.
        if (m > bound || (m == bound && d > last_digit)) return {false, negative, 0};
        m = m * base + d;
    }
    return {true, negative, m};
}

}  // namespace

bool convert_signed(const unsigned char* token, std::int32_t size, std::int32_t& out) {
    const Parsed p = parse(token, size, true);
    // Negation is modulo 2^32, so -$1 is -1 and -$FFFFFFFF is 1.
    out = p.valid ? static_cast<std::int32_t>(p.negative ? 0u - p.magnitude : p.magnitude) : 0;
    return p.valid;
}

bool convert_unsigned(const unsigned char* token, std::int32_t size, std::uint32_t& out) {
    const Parsed p = parse(token, size, false);
    out = p.valid ? p.magnitude : 0;
    return p.valid;
}

[[gnu::noinline]] std::int32_t integer_from_argument(const char* text) {
    std::int32_t size = 0;
    while (text[size] != '\0') ++size;
    std::int32_t start = 0;
    while (start < size && (text[start] == ' ' || text[start] == '\t')) ++start;
    std::int32_t value = 0;
    // Text of blanks alone stops here too, and the message quotes the text with its leading
    // blanks.
    if (start == size || !convert_signed(reinterpret_cast<const unsigned char*>(text) + start, size - start, value))
        stop_conversion(text, size, __builtin_return_address(0));
    return value;
}

}  // namespace textio
