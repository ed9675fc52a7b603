#include "jury/source.h"

namespace jury {

namespace {

std::string meaning_of(std::uint16_t code) {
    switch (code) {
        case platform::io::FILE_NOT_FOUND: return "no such file";
        case platform::io::PATH_NOT_FOUND: return "a folder on its path does not exist";
        case platform::io::TOO_MANY_OPEN_FILES: return "too many open files";
        case platform::io::ACCESS_DENIED: return "access refused, or another program holds it open";
        default: return "system error " + std::to_string(code);
    }
}

}  // namespace

bool open_source(Source& s) {
    textio::open_for_reading(s.file, s.name);
    s.failure = textio::take_io_error();
    return s.failure == 0;
}

std::string why_unreadable(const Source& s, bool opened) {
    // A name that exists but is no file the scanner opens is a directory.
    const bool directory = s.failure == platform::io::ACCESS_DENIED && !opened && !textio::file_exists(s.name);
    return std::string(opened ? "cannot be read as " : "cannot be opened as ") + s.what + ": " +
           (directory ? "it is a directory" : meaning_of(s.failure));
}

}  // namespace jury
