// A file name as Windows takes it, for the Windows files of the platform
// layer: "/" is a directory separator like "\"; the caller's name is left
// as it is.
#pragma once

#include <cstddef>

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

}  // namespace platform
