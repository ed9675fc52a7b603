/*
 * Turns what the platform's look found under a name into a phrase for a message, or into an empty
 * string when there is nothing to say.
 */
#include "jury/file_kind.h"

namespace jury {

namespace {

using platform::Kind;

const char* described(Kind k) {
    switch (k) {
        case Kind::missing: return "nothing";
        case Kind::file: return "a file";
        case Kind::directory: return "a directory";
        case Kind::pipe: return "a named pipe";
        case Kind::device: return "a device";
        case Kind::socket: return "a socket";
        case Kind::made_up: return "a file that the kernel makes up as it is read (/proc, /sys)";
        case Kind::unknown: break;
    }
    return "no regular file";
}

}  // namespace

std::string unreadable_kind(const platform::Look& l) {
    if (l.what == Kind::file) return "";
    // A missing name gives an empty string here, but a link whose target is missing goes on to the
    // last line and gives "a symbolic link to nothing".
    if (!l.link) return l.what == Kind::missing || l.what == Kind::unknown ? "" : described(l.what);
    if (l.what == Kind::unknown) return "a symbolic link that cannot be followed";
    return std::string("a symbolic link to ") + described(l.what);
}

}  // namespace jury
