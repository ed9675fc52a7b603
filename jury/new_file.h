// A jury file replaced whole. Checkers may be judging a test while the jury
// rewrites its files: a file truncated and written in place would show them
// a part of it, and a correct tree would be rejected. So each file is written
// as a new file beside its name, flushed to the disk, and renamed over the
// name: a checker that has the old file open reads the old one to its end,
// the next one opens the new one whole.
//
// Only a regular file, or nothing, under the name is replaced. A symbolic
// link is someone's arrangement (an answer shared by two tests, /dev/stdout)
// that a rename would silently break and a write would go through; a
// directory, a pipe or a device is no file of a test. Each is refused and
// left as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace jury {

class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() { abandon(); }

    // Creates the new file beside NAME; false, with why(), when NAME holds
    // what is not replaced or the new file cannot be created.
    bool begin(const std::string& name);
    // False, with why(), when the system did not take all the bytes; the
    // replacement is then abandoned.
    bool write(std::string_view bytes);
    // Puts the new file in the name's place; false, with why(), when that
    // fails, the old file then left as it was and the new one removed.
    bool commit();
    // The same, but into the name INTO instead (a name in a new version of
    // the name's folder, which is to take the folder's place whole).
    bool commit_as(const std::string& into);
    // Removes the new file, if any; the name is left as it was.
    void abandon();

    const std::string& name() const { return name_; }
    // The new file's own name, until it is committed or abandoned.
    const char* beside() const { return replacement_.beside; }
    // "NAME: cannot be written: REASON; nothing was changed".
    const std::string& why() const { return why_; }
    // REASON alone, for a caller that tells more of the run than this file.
    const std::string& reason() const { return reason_; }

private:
    bool failed(const std::string& reason);

    platform::Replacement replacement_;
    std::string name_;
    std::string committed_as_;
    std::string why_;
    std::string reason_;
    bool begun_ = false;
};

// Empty, or why NAME holds what a new file does not replace.
std::string refusal_to_replace(const std::string& name);

// NAME replaced by BYTES; empty when done, else NewFile::why().
std::string replace_file(const std::string& name, std::string_view bytes);

}  // namespace jury
