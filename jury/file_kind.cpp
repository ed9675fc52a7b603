#include "jury/file_kind.h"

#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace jury {

namespace {

namespace fs = std::filesystem;

FileKind kind_of(const fs::file_status& status) {
    switch (status.type()) {
        case fs::file_type::not_found: return FileKind::nothing;
        case fs::file_type::regular: return FileKind::file;
        case fs::file_type::directory: return FileKind::directory;
        case fs::file_type::fifo: return FileKind::pipe;
        case fs::file_type::block:
        case fs::file_type::character: return FileKind::device;
        case fs::file_type::socket: return FileKind::socket;
        case fs::file_type::none: return FileKind::unknown;
        default: return FileKind::other;
    }
}

const char* described(FileKind k) {
    switch (k) {
        case FileKind::nothing: return "nothing";
        case FileKind::file: return "a file";
        case FileKind::directory: return "a directory";
        case FileKind::pipe: return "a named pipe";
        case FileKind::device: return "a device";
        case FileKind::socket: return "a socket";
        case FileKind::other:
        case FileKind::unknown: break;
    }
    return "no regular file";
}

}  // namespace

Standing standing_of(const std::string& name) {
    std::error_code error;
    const fs::path path = platform::file_path(name.c_str());
    const fs::file_status own = fs::symlink_status(path, error);
    if (own.type() == fs::file_type::none) return {false, FileKind::unknown};
    if (own.type() != fs::file_type::symlink) return {false, kind_of(own)};
    return {true, kind_of(fs::status(path, error))};
}

std::string unreadable_kind(const Standing& s) {
    if (s.what == FileKind::file) return "";
    if (!s.link) return s.what == FileKind::nothing || s.what == FileKind::unknown ? "" : described(s.what);
    if (s.what == FileKind::unknown) return "a symbolic link that cannot be followed";
    return std::string("a symbolic link to ") + described(s.what);
}

}  // namespace jury
