// What the end-to-end runner cannot do from outside wine:
//   winhelper run FILE   FILE holds the program's path, a LF, then the exact
//                        command line to start it with; runs it with this
//                        process's standard handles and exits with its status
//   winhelper hold NAME  opens NAME with no sharing, writes "held" and a LF
//                        on standard output, and keeps the file open until
//                        standard input ends
// A failure of the helper itself is told on standard error, status 250.
#include <windows.h>

namespace {

constexpr UINT HELPER_FAILED = 250;
constexpr DWORD COMMAND_MAX_BYTES = 32 * 1024;

char command_file[COMMAND_MAX_BYTES + 1];

void say(DWORD which, const char* text) {
    DWORD count = 0;
    WriteFile(GetStdHandle(which), text, lstrlenA(text), &count, nullptr);
}

[[noreturn]] void fail(const char* what) {
    say(STD_ERROR_HANDLE, "winhelper: ");
    say(STD_ERROR_HANDLE, what);
    say(STD_ERROR_HANDLE, "\n");
    ExitProcess(HELPER_FAILED);
}

// The word of the helper's own command line that follows WORDS words: split
// at blanks outside double quotes, which are dropped. Enough for the paths
// that the runner passes and wine quotes.
const char* own_argument(int words) {
    static char word[MAX_PATH];
    const char* p = GetCommandLineA();
    for (int i = 0; i <= words; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        int n = 0;
        bool quoted = false;
        for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"') quoted = !quoted;
            else if (n < MAX_PATH - 1) word[n++] = *p;
        }
        word[n] = '\0';
    }
    return word;
}

[[noreturn]] void run(const char* name) {
    const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot open the command file");
    DWORD size = 0;
    if (!ReadFile(file, command_file, COMMAND_MAX_BYTES, &size, nullptr)) fail("cannot read the command file");
    CloseHandle(file);
    command_file[size] = '\0';
    char* line = command_file;
    while (*line != '\0' && *line != '\n') ++line;
    if (*line != '\n') fail("the command file has no program line");
    *line++ = '\0';

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(command_file, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        fail("cannot start the program");
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = HELPER_FAILED;
    if (!GetExitCodeProcess(process.hProcess, &status)) fail("no exit status");
    ExitProcess(status);
}

[[noreturn]] void hold(const char* name) {
    const HANDLE file = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot hold the file");
    say(STD_OUTPUT_HANDLE, "held\n");
    char byte;
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count > 0) {
    }
    CloseHandle(file);
    ExitProcess(0);
}

}  // namespace

int main() {
    const char* action = own_argument(1);
    if (lstrcmpA(action, "run") == 0) run(own_argument(2));
    if (lstrcmpA(action, "hold") == 0) hold(own_argument(2));
    fail("usage: winhelper run FILE | winhelper hold NAME");
}
