// The adapter's own means of capture.h on Windows, on kernel32 alone.
#include <windows.h>

#include "platform/capture.h"
#include "platform/system_name.h"

namespace platform::capture {
namespace {

constexpr DWORD ANY_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Through a handle that asks to read attributes alone, which no other handle's
// sharing refuses.
HANDLE looked_at(const char* name) {
    return CreateFileW(WideName(name).get(), FILE_READ_ATTRIBUTES, ANY_SHARING, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

Handle standard_input() { return reinterpret_cast<Handle>(GetStdHandle(STD_INPUT_HANDLE)); }
Handle standard_output() { return reinterpret_cast<Handle>(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool standard_stream_open(StandardStream stream) {
    constexpr DWORD WHICH[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    const HANDLE h = GetStdHandle(WHICH[static_cast<int>(stream)]);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    // A handle value that names nothing (closed by the parent) has no type.
    return GetFileType(h) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

Handle open_judge_file(const char* name, std::uint16_t& code) {
    const HANDLE h = CreateFileW(WideName(name).get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) code = io::ACCESS_DENIED;
    return h == INVALID_HANDLE_VALUE ? NO_HANDLE : reinterpret_cast<Handle>(h);
}

bool same_file(const char* a, const char* b) {
    const HANDLE ha = looked_at(a);
    const HANDLE hb = ha == INVALID_HANDLE_VALUE ? INVALID_HANDLE_VALUE : looked_at(b);
    const bool same = hb != INVALID_HANDLE_VALUE && one_file(ha, hb);
    if (ha != INVALID_HANDLE_VALUE) CloseHandle(ha);
    if (hb != INVALID_HANDLE_VALUE) CloseHandle(hb);
    return same;
}

}  // namespace platform::capture
