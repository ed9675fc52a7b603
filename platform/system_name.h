// A file name as Windows takes it, for the Windows files of the platform
// layer: "/" is a directory separator like "\"; the caller's name is left
// as it is.
//
// The layers above see a name as bytes: the ANSI code page's when the name
// converts to it exactly, else UTF-8 (platform_windows.cpp). The system gets
// the exact UTF-16 name back: a name that begins with an argument's bytes
// begins with that argument's own UTF-16 form, so that a name the code page
// cannot hold is never replaced by a best-fit neighbour.
#pragma once

#include <cstddef>

#include <windows.h>

namespace platform {

inline constexpr std::size_t NAME_BYTES = 256;

class SystemName {
public:
    explicit SystemName(const char* name) {
        std::size_t n = 0;
        for (; n < NAME_BYTES - 1 && name[n] != '\0'; ++n) bytes_[n] = name[n] == '/' ? '\\' : name[n];
        bytes_[n] = '\0';
    }
    const char* get() const { return bytes_; }

private:
    char bytes_[NAME_BYTES];
};

// A Windows path is at most 32767 UTF-16 units.
inline constexpr std::size_t WIDE_NAME_UNITS = 32 * 1024;

class WideName {
public:
    explicit WideName(const char* name);
    const WCHAR* get() const { return units_; }

private:
    WCHAR units_[WIDE_NAME_UNITS];
};

// The command line, word by word, for platform_windows.cpp and the tools'
// names (tool_names_windows.cpp).

// One argument of the command line in UTF-16, as the system gave it.
struct Word {
    WCHAR units[WIDE_NAME_UNITS];
    int size = 0;
};

// The most bytes that SIZE UTF-16 units take in UTF-8.
constexpr int utf8_bytes_at_most(int size) { return 3 * size; }

struct WordBytes {
    char bytes[utf8_bytes_at_most(WIDE_NAME_UNITS) + 1];
};

// Copies the word that starts at or after P into OUT and returns where the
// scan stopped, or nullptr when no word is left. Outside quotes units 1..32
// end a word; a double quote switches quoting and is not copied; two double
// quotes in a row are dropped without switching.
const WCHAR* next_word(const WCHAR* p, Word& out);

// The bytes that the layers above see for a name: the ANSI code page's when
// every unit converts to it exactly (no best fit, no default character), so
// that the 255-byte limit and the quoted names mean what they always meant,
// else UTF-8. Returns how many were written to OUT, which ends in a zero
// byte; CAPACITY counts that byte.
int bytes_of(const WCHAR* units, int size, char* out, int capacity);

// Whether two handles are one file: the volume serial and the 128-bit file
// id, and the final paths where the serial is 0.
bool one_file(HANDLE a, HANDLE b);

}  // namespace platform
