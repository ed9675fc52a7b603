// What the end-to-end runner cannot do from outside wine:
//   winhelper run FILE   FILE holds the run directory's Windows name in
//                        UTF-8, a LF, the program's path, a LF, then the
//                        exact command line to start it with; runs it in this
//                        process's current directory, which must be the run
//                        directory, with this process's standard handles and
//                        exits with its status
//   winhelper runw FILE  the same with the command line in UTF-8, started
//                        in UTF-16 as a Windows parent passes any name
//   winhelper hold NAME  opens NAME with no sharing, writes "held" and a LF
//                        on standard output, and keeps the file open until
//                        standard input ends
// A failure of the helper itself is told on standard error, status 250.
#include <windows.h>

namespace {

constexpr UINT HELPER_FAILED = 250;
constexpr DWORD COMMAND_MAX_BYTES = 32 * 1024;
constexpr DWORD DIRECTORY_MAX_CHARS = 32 * 1024;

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

// A Windows name in UTF-8 on standard error.
void say_name(const wchar_t* name) {
    static char bytes[4 * DIRECTORY_MAX_CHARS];
    if (WideCharToMultiByte(CP_UTF8, 0, name, -1, bytes, sizeof bytes, nullptr, nullptr) > 0)
        say(STD_ERROR_HANDLE, bytes);
}

// A directory's name with or without a last backslash, as a drive's root
// keeps it.
void drop_last_backslash(wchar_t* name) {
    int n = 0;
    while (name[n] != L'\0') ++n;
    if (n > 3 && name[n - 1] == L'\\') name[n - 1] = L'\0';
}

// Where wine cannot enter the Unix working directory it gave us (no read or
// search right, a name too long for Windows or one Windows cannot spell) it
// starts us in C:\ or in the Windows directory instead and says nothing to
// the program, which would then judge whatever files stand there. The
// program would inherit that directory, so the run stops here.
void require_directory(const char* expected_utf8) {
    static wchar_t expected[DIRECTORY_MAX_CHARS];
    static wchar_t current[DIRECTORY_MAX_CHARS];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, expected_utf8, -1, expected, DIRECTORY_MAX_CHARS) <= 0)
        fail("the run directory's name in the command file is not UTF-8");
    const DWORD size = GetCurrentDirectoryW(DIRECTORY_MAX_CHARS, current);
    if (size == 0 || size >= DIRECTORY_MAX_CHARS) fail("no current directory");
    drop_last_backslash(expected);
    drop_last_backslash(current);
    // Compared unit by unit: wine keeps the Unix name's case, and a name
    // that differs only in case is another directory on the host.
    int n = 0;
    while (expected[n] != L'\0' && expected[n] == current[n]) ++n;
    if (expected[n] == current[n]) return;
    say(STD_ERROR_HANDLE, "winhelper: wine started the run in ");
    say_name(current);
    say(STD_ERROR_HANDLE, ", not in the run directory ");
    say_name(expected);
    say(STD_ERROR_HANDLE, "\n");
    ExitProcess(HELPER_FAILED);
}

// Cuts the text at P at its first LF; returns the text after it.
char* next_line(char* p, const char* what) {
    while (*p != '\0' && *p != '\n') ++p;
    if (*p != '\n') fail(what);
    *p = '\0';
    return p + 1;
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
            if (*p == '"')
                quoted = !quoted;
            else if (n < MAX_PATH - 1)
                word[n++] = *p;
        }
        word[n] = '\0';
    }
    return word;
}

wchar_t wide_line[COMMAND_MAX_BYTES + 1];

[[noreturn]] void run(const char* name, bool wide) {
    const HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot open the command file");
    DWORD size = 0;
    if (!ReadFile(file, command_file, COMMAND_MAX_BYTES, &size, nullptr)) fail("cannot read the command file");
    CloseHandle(file);
    command_file[size] = '\0';
    char* program = next_line(command_file, "the command file has no program line");
    char* line = next_line(program, "the command file has no command line");
    require_directory(command_file);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (wide) {
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line, -1, wide_line, COMMAND_MAX_BYTES + 1) <= 0)
            fail("the command line in the command file is not UTF-8");
        STARTUPINFOW wide_startup{};
        wide_startup.cb = sizeof wide_startup;
        wide_startup.dwFlags = startup.dwFlags;
        wide_startup.hStdInput = startup.hStdInput;
        wide_startup.hStdOutput = startup.hStdOutput;
        wide_startup.hStdError = startup.hStdError;
        static wchar_t wide_program[MAX_PATH];
        if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, program, -1, wide_program, MAX_PATH) <= 0)
            fail("the program's path in the command file is not UTF-8");
        if (!CreateProcessW(wide_program, wide_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &wide_startup,
                            &process))
            fail("cannot start the program");
    } else if (!CreateProcessA(program, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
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
    if (lstrcmpA(action, "run") == 0) run(own_argument(2), false);
    if (lstrcmpA(action, "runw") == 0) run(own_argument(2), true);
    if (lstrcmpA(action, "hold") == 0) hold(own_argument(2));
    fail("usage: winhelper run|runw FILE | winhelper hold NAME");
}
