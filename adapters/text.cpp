/*
 * Converts numbers and foreign bytes into message text. Output goes through put, which drops
 * whatever exceeds MAX_BYTES, so a long message is cut without an error.
 */
#include "adapters/text.h"

namespace adapters {

Text& Text::add(std::int64_t v) {
    // Negated as unsigned, because the lowest value, -9223372036854775808, has no positive
    // std::int64_t.
    return add_decimal(v < 0, v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
}

Text& Text::add_decimal(bool negative, std::uint64_t magnitude) {
    // Enough for the largest magnitude, 18446744073709551615, which has 20 digits.
    char digits[20];
    std::int32_t n = 0;
    // Lowest digit first, then written backwards: 407 is stored as 7, 0, 4. Zero still yields one
    // digit.
    do digits[n++] = static_cast<char>('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (negative) put('-');
    while (n > 0) put(digits[--n]);
    return *this;
}

Text& Text::add_printable(const char* bytes, std::int32_t size) {
    for (std::int32_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Bytes from 128 up pass unchanged, which keeps UTF-8 whole.
        put(b < 32 || b == 127 ? '?' : bytes[i]);
    }
    return *this;
}

Text& Text::add_escaped(const char* zero_ended) {
    constexpr char HEX[] = "0123456789ABCDEF";
    for (; *zero_ended != '\0'; ++zero_ended) {
        const auto b = static_cast<unsigned char>(*zero_ended);
        if (b >= 32 && b < 127) {
            put(*zero_ended);
            continue;
        }
        add("\\x");
        put(HEX[b >> 4]);
        put(HEX[b & 15]);
    }
    return *this;
}

Text& Text::add_xml(const Text& t) {
    for (std::int32_t i = 0; i < t.size(); ++i) {
        // Unsigned, or UTF-8 bytes could compare as negative and become dots.
        const auto b = static_cast<unsigned char>(t.bytes()[i]);
        switch (b) {
            case '&': add("&amp;"); break;
            case '<': add("&lt;"); break;
            case '>': add("&gt;"); break;
            case '"': add("&quot;"); break;
            default: put(b < 32 ? '.' : t.bytes()[i]);
        }
    }
    return *this;
}

}  // namespace adapters
