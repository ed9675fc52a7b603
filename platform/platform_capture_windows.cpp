// The adapter's own means of capture.h on Windows, on kernel32 alone.
#include <windows.h>

#include "platform/capture.h"
#include "platform/system_name.h"

namespace platform::capture {
namespace {

constexpr DWORD ANY_SHARING = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Through a handle that asks for no access, which no other handle's
// sharing refuses.
bool identity(const char* name, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE h = CreateFileA(SystemName(name).get(), 0, ANY_SHARING, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return known;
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
    const HANDLE h = CreateFileA(SystemName(name).get(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) code = io::ACCESS_DENIED;
    return h == INVALID_HANDLE_VALUE ? NO_HANDLE : reinterpret_cast<Handle>(h);
}

bool same_file(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return identity(a, ia) && identity(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace platform::capture
