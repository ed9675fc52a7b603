// A jury file read through the checker's own scanner, so that every number
// is what the checker will see. A malformed number is taken at once, so that
// the reading goes on right behind it; any other I/O code means the file
// cannot be read.
#pragma once

#include <cstdint>
#include <string>

#include "textio/textfile.h"

namespace jury {

struct Source {
    textio::TextFile& file;
    const char* name;
    const char* what;           // "the task input", "the reference answer"
    std::uint16_t failure = 0;  // the first code that was not a malformed number
};

// False when the system refuses the file; its code is then in FAILURE.
bool open_source(Source& s);

// Called right after each read: false when it met a malformed number.
inline bool took_number(Source& s) {
    if (textio::io_error == 0) [[likely]]
        return true;
    const std::uint16_t code = textio::take_io_error();
    if (code == textio::IO_INVALID_INPUT) return false;
    if (s.failure == 0) s.failure = code;
    return true;
}

// The offset of the last byte consumed: right after a read, the last byte of
// its number.
inline std::int64_t last_byte(const Source& s) { return textio::next_byte_offset(s.file) - 1; }

// "cannot be opened as WHAT: ..." or "cannot be read as WHAT: ...", in words.
std::string why_unreadable(const Source& s, bool opened);

}  // namespace jury
