// Integer syntax shared by the three input files and argument 1.
//
//   [sign] [prefix] digits      sign: + or -
//   prefix: $ x X 0x 0X (16)   % (2)   & (8)   none (10)
//   digits: 0-9 A-F a-f, each below the base; at least one
//
// Limits on the magnitude: signed base 10 2147483647 (2147483648 with -);
// signed base 16, 2 or 8 4294967295, the value then taken as a 32-bit
// pattern ($FFFFFFFF is -1); unsigned 4294967295, and no - at all.
#pragma once

#include <cstdint>

namespace textio {

// The largest magnitude a token of the read's type may have; one more digit
// past it makes the token invalid.
constexpr std::uint32_t magnitude_limit(bool is_signed, std::uint32_t base, bool negative) {
    if (!is_signed || base != 10) return 4294967295u;
    return negative ? 2147483648u : 2147483647u;
}

// False for any byte run that is not a number of the type; OUT is then 0.
bool convert_signed(const unsigned char* token, std::int32_t size, std::int32_t& out);
bool convert_unsigned(const unsigned char* token, std::int32_t size, std::uint32_t& out);

// Argument 1 as a whole: leading blanks and tabs are passed over, every other
// byte belongs to the number. Text that is not a signed 32-bit integer ends
// the run in the conversion stop, quoting it.
std::int32_t integer_from_argument(const char* text);

}  // namespace textio
