// What stands under a name, looked at without opening it: a named pipe may
// make an open wait for a writer that never comes, and an open may act on a
// device, so neither is ever opened to find out what it is.
#pragma once

#include <string>

namespace jury {

enum class FileKind { nothing, file, directory, pipe, device, socket, other, unknown };

struct Standing {
    bool link = false;                  // a symbolic link stands under the name
    FileKind what = FileKind::nothing;  // what the name leads to, links followed
};

// UNKNOWN when the system cannot tell (a folder on the path that may not be
// searched, a loop of links): the open that follows tells why.
Standing standing_of(const std::string& name);

// A regular file to read, or a link to one.
inline bool readable_kind(const Standing& s) { return s.what == FileKind::file; }

// "a directory", "a named pipe", "a symbolic link to nothing", ...; empty
// for a readable file, for nothing at all and for what the system cannot
// tell, where the open that follows says why.
std::string unreadable_kind(const Standing& s);

}  // namespace jury
