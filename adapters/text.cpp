#include "adapters/text.h"

namespace adapters {
namespace {

// Bytes 128 .. 255 of Windows-1251 as Unicode; 0xFFFD for the one byte it
// leaves undefined.
constexpr char16_t CP1251_HIGH[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, 0x0410,
    0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D,
    0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A,
    0x042B, 0x042C, 0x042D, 0x042E, 0x042F, 0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444,
    0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

}  // namespace

Text& Text::add(std::int64_t v) {
    char digits[20];
    std::int32_t n = 0;
    std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    do digits[n++] = static_cast<char>('0' + magnitude % 10);
    while ((magnitude /= 10) != 0);
    if (v < 0) put('-');
    while (n > 0) put(digits[--n]);
    return *this;
}

Text& Text::add_cp1251(const unsigned char* bytes, std::int32_t size) {
    for (std::int32_t i = 0; i < size; ++i) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            put(static_cast<char>(b));
            continue;
        }
        const char16_t c = CP1251_HIGH[b - 0x80];
        if (c < 0x800) {
            put(static_cast<char>(0xC0 | (c >> 6)));
        } else {
            put(static_cast<char>(0xE0 | (c >> 12)));
            put(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        }
        put(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return *this;
}

Text& Text::add_printable(const char* bytes, std::int32_t size) {
    for (std::int32_t i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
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
