// Verdict texts are kept in the source as UTF-8 and turned into their
// Windows-1251 bytes while compiling; a letter without a Windows-1251 byte
// stops the build. Judges compile the single sources as C++17 too, where u8
// literals are of char and there is no consteval: there every text is a
// constexpr variable, which has the conversion run while compiling all the
// same.
#pragma once

#include <cstddef>
#include <cstdint>

#if __cplusplus >= 202002L
#define MSTCHECK_CONSTEVAL consteval
#else
#define MSTCHECK_CONSTEVAL constexpr
#endif

namespace checker {

// Never defined and not constexpr: a text that calls one of these cannot be
// turned into bytes while compiling, and the compiler names the reason.
void letter_without_a_windows_1251_byte();
void letter_outside_the_basic_multilingual_plane();

template <std::size_t N>
struct Cp1251Text {
    char bytes[N] = {};
    std::int32_t size = 0;
};

// Constexpr rather than consteval, so that the texts of a table can be made
// by it as well (verdicts.h); every text is a constant all the same.
constexpr unsigned char cp1251_byte(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    if (c >= U'А' && c <= U'я') return static_cast<unsigned char>(0xC0 + (c - U'А'));
    switch (c) {
        case U'Ё': return 0xA8;
        case U'ё': return 0xB8;
        case U'Є': return 0xAA;
        case U'є': return 0xBA;
        case U'І': return 0xB2;
        case U'і': return 0xB3;
        case U'Ї': return 0xAF;
        case U'ї': return 0xBF;
        case U'Ґ': return 0xA5;
        case U'ґ': return 0xB4;
        case U'’': return 0x92;
        default: letter_without_a_windows_1251_byte(); return 0;
    }
}

// The N - 1 bytes of UTF8 (its final zero left out) into OUT, one byte per
// letter; returns how many.
template <class Char>
constexpr std::int32_t cp1251_convert(const Char* utf8, std::size_t n, char* out) {
    std::int32_t size = 0;
    for (std::size_t i = 0; i + 1 < n;) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
            i += 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = (char32_t(b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = (char32_t(b & 0x0F) << 12) | (char32_t(utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            i += 3;
        } else {
            letter_outside_the_basic_multilingual_plane();
            return size;
        }
        out[size++] = static_cast<char>(cp1251_byte(c));
    }
    return size;
}

template <class Char, std::size_t N>
MSTCHECK_CONSTEVAL Cp1251Text<N> cp1251(const Char (&utf8)[N]) {
    Cp1251Text<N> out;
    out.size = cp1251_convert(utf8, N, out.bytes);
    return out;
}

}  // namespace checker
