// What stands under a name, in the jury's words: the platform looks without
// opening it (platform::look), and these say what the jury is told.
#pragma once

#include <string>

#include "platform/platform.h"

namespace jury {

// A regular file to read, or a link to one.
inline bool readable_kind(const platform::Look& l) { return l.what == platform::Kind::file; }

// "a directory", "a named pipe", "a symbolic link to nothing", ...; empty
// for a readable file, for nothing at all and for what the system cannot
// tell, where the open that follows says why.
std::string unreadable_kind(const platform::Look& l);

}  // namespace jury
