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

// Whether two handles are one file: the volume serial and the 128-bit file
// id, and the final paths where the serial is 0.
bool one_file(HANDLE a, HANDLE b);

}  // namespace platform
