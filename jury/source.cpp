/*
 * Opens a jury file for reading and words what went wrong when that fails. The name is looked at
 * first, and a file is opened only when something readable stands there. What blocks it is left in
 * the Source, as a kind or a system code, and why_unreadable builds its message from these, the
 * kind going before the code.
 */
#include "jury/source.h"

#include "jury/file_kind.h"

namespace jury {

std::string meaning_of(std::uint16_t code) {
    switch (code) {
        case platform::io::FILE_NOT_FOUND: return "no such file";
        case platform::io::PATH_NOT_FOUND: return "a folder on its path does not exist";
        case platform::io::TOO_MANY_OPEN_FILES: return "too many open files";
        case platform::io::NOT_ENOUGH_MEMORY: return "not enough memory";
        case platform::io::ACCESS_DENIED: return "access refused, or another program holds it open";
        case platform::io::DISK_FULL: return "the disk is full";
        case platform::io::WRITE_PROTECTED: return "the medium is read-only";
        case platform::io::GENERAL_FAILURE: return "an input/output error of the device";
        default: return "system error " + std::to_string(code);
    }
}

bool open_source(Source& s) {
    s.kind = unreadable_kind(platform::look(s.name));
    if (!s.kind.empty()) {
        // Nothing was opened, so no system code exists; this one keeps failure nonzero beside the
        // kind.
        s.failure = platform::io::ACCESS_DENIED;
        return false;
    }
    textio::open_for_reading(s.file, s.name);
    s.failure = textio::take_io_error();
    return s.failure == 0;
}

std::string why_unreadable(const Source& s, bool opened) {
    return std::string(opened ? "cannot be read as " : "cannot be opened as ") + s.what + ": " +
           (s.kind.empty() ? meaning_of(s.failure) : "it is " + s.kind);
}

}  // namespace jury
