// The name of a replacement's new file (platform.h), for both systems'
// layers and for the jury tool that looks for leftovers: NAME, a dot, a
// random number in hexadecimal digits and ".new" (answer.3f09a1c2.new).
// A writer that is killed leaves its new file behind; a random part, drawn
// again when the name is taken, keeps that leftover from blocking a later
// writer, which with a number of the process could have the same one (PID 1
// in every container).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr std::size_t REPLACEMENT_RANDOM_DIGITS = 8;
inline constexpr std::string_view REPLACEMENT_ENDING = ".new";
// A clash needs a leftover or another writer under the very name drawn: a
// few draws in a row that all clash say that something takes every name.
inline constexpr int REPLACEMENT_DRAWS = 8;

// NAME.RANDOM.new in OUT, SIZE bytes with the end zero; false when it does
// not fit.
inline bool replacement_name(const char* name, std::uint32_t random, char* out, std::size_t size) {
    std::size_t n = 0;
    for (; name[n] != '\0'; ++n)
        if (n >= size) return false;
    if (n + 1 + REPLACEMENT_RANDOM_DIGITS + REPLACEMENT_ENDING.size() + 1 > size) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] = name[i];
    out[n++] = '.';
    for (std::size_t i = REPLACEMENT_RANDOM_DIGITS; i-- > 0;) out[n++] = "0123456789abcdef"[(random >> (4 * i)) & 0xF];
    for (const char c : REPLACEMENT_ENDING) out[n++] = c;
    out[n] = '\0';
    return true;
}

// True when ENTRY, a name in the folder of a file named BASE, is the new
// file of a replacement of BASE: BASE, a dot, hexadecimal digits and
// ".new". Up to 16 digits, so that the process numbers of earlier builds'
// new files (answer.1.new) count as well.
inline bool is_replacement_of(std::string_view entry, std::string_view base) {
    constexpr std::size_t DIGITS_MAX = 16;
    // By compare, not starts_with: the single sources compile as C++17 too.
    if (entry.size() < base.size() + 1 + REPLACEMENT_ENDING.size() || entry.compare(0, base.size(), base) != 0 ||
        entry.compare(entry.size() - REPLACEMENT_ENDING.size(), REPLACEMENT_ENDING.size(), REPLACEMENT_ENDING) != 0 ||
        entry[base.size()] != '.')
        return false;
    const std::string_view digits =
        entry.substr(base.size() + 1, entry.size() - base.size() - 1 - REPLACEMENT_ENDING.size());
    if (digits.empty() || digits.size() > DIGITS_MAX) return false;
    for (const char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

}  // namespace platform
