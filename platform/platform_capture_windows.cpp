// The adapter's own means of capture.h on Windows, on kernel32 alone.
#include <windows.h>

#include "platform/capture.h"

namespace platform::capture {

Handle standard_input() { return reinterpret_cast<Handle>(GetStdHandle(STD_INPUT_HANDLE)); }

// The judge's own handle on the file stays open, with rights and sharing
// that the pass's open may not stand beside: the adapter keeps a copy
// instead.
bool standard_input_name(char (&)[256]) { return false; }

bool remove_file(const char* name) {
    char system_name[256];
    std::int32_t n = 0;
    for (; n < 255 && name[n] != '\0'; ++n) system_name[n] = name[n] == '/' ? '\\' : name[n];
    system_name[n] = '\0';
    return DeleteFileA(system_name) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace platform::capture
