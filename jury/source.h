// A jury file read once, through the checker's own reading rules, by the
// traced reads of traced_reads.h: every number is what the checker will
// see, and every read says where it stood. A malformed number is told by
// its read, so that the reading goes on right behind it; a failure of the
// system means the file cannot be read.
#pragma once

#include <cstdint>
#include <string>

#include "jury/traced_reads.h"
#include "textio/textfile.h"

namespace jury {

struct Source {
    Source(textio::TextFile& f, const char* file_name, const char* role_name)
        : file(f), reader(f), name(file_name), what(role_name) {}

    textio::TextFile& file;
    TracedReader reader;
    const char* name;
    const char* what;           // "the task input", "the reference answer"
    std::uint16_t failure = 0;  // the first code of the system
    std::string kind;           // what stands under the name, when it is no file to open
};

// False when the name holds no file to read (what it holds is then in KIND,
// and nothing was opened), or when the system refuses the file (its code is
// then in FAILURE).
bool open_source(Source& s);

// Called after each read: keeps a failure of the system.
inline void note_failure(Source& s) {
    if (textio::io_error == 0) [[likely]]
        return;
    const std::uint16_t code = textio::take_io_error();
    if (s.failure == 0) s.failure = code;
}

// "cannot be opened as WHAT: ..." or "cannot be read as WHAT: ...", in words.
std::string why_unreadable(const Source& s, bool opened);

// An I/O code of the platform in words: "no such file", "the disk is full".
std::string meaning_of(std::uint16_t code);

}  // namespace jury
