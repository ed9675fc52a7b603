// What the end-to-end runner cannot do from outside wine:
//   winhelper run FILE   FILE holds the run directory's Windows name in
//                        UTF-8, a LF, the program's path, a LF, then the
//                        exact command line to start it with; runs it in this
//                        process's current directory, which must be the run
//                        directory, with this process's standard handles and
//                        exits with its status
//   winhelper runw FILE  the same with the command line in UTF-8, started
//                        in UTF-16 as a Windows parent passes any name
//   winhelper hold NAME [none|checker [MS]]
//                        opens NAME with no sharing (none, the default) or
//                        with the checker's (read and delete: no writer),
//                        writes "held" and a LF on standard output, and
//                        keeps the file open until standard input ends, or
//                        for MS milliseconds at most
//   winhelper run-left FILE
//                        as run, but the program is started suspended and
//                        an empty report.PID.new, PID its process id, is
//                        made in the run directory before it goes on: what
//                        a killed checker of that id would have left. The
//                        file must be there, empty, at the end; it is then
//                        removed
//   winhelper renames    for each line "FROM TO" of standard input, renames
//                        FROM over TO (names without blanks) and answers
//                        "renamed" or "refused ERROR" on a line of its own
// A failure of the helper itself is told on standard error, status 250.
#include <initializer_list>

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

// The name of the report that a killed checker of process ID would leave.
void leftover_name(DWORD id, char (&name)[32]) {
    char digits[12];
    int count = 0;
    do digits[count++] = static_cast<char>('0' + id % 10);
    while ((id /= 10) != 0);
    int n = 0;
    for (const char c : {'r', 'e', 'p', 'o', 'r', 't', '.'}) name[n++] = c;
    while (count > 0) name[n++] = digits[--count];
    for (const char c : {'.', 'n', 'e', 'w', '\0'}) name[n++] = c;
}

void leave_report_of(DWORD id) {
    char name[32];
    leftover_name(id, name);
    const HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) fail("cannot make the leftover report");
    CloseHandle(h);
}

void take_back_report_of(DWORD id) {
    char name[32];
    leftover_name(id, name);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(name, GetFileExInfoStandard, &data)) fail("the leftover report is gone");
    if (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0) fail("the leftover report was written");
    if (!DeleteFileA(name)) fail("cannot remove the leftover report");
}

[[noreturn]] void run(const char* name, bool wide, bool leave_report) {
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
    const DWORD flags = leave_report ? CREATE_SUSPENDED : 0;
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
        if (!CreateProcessW(wide_program, wide_line, nullptr, nullptr, TRUE, flags, nullptr, nullptr, &wide_startup,
                            &process))
            fail("cannot start the program");
    } else if (!CreateProcessA(program, line, nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process)) {
        fail("cannot start the program");
    }
    if (leave_report) {
        leave_report_of(process.dwProcessId);
        if (ResumeThread(process.hThread) == static_cast<DWORD>(-1)) fail("cannot resume the program");
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = HELPER_FAILED;
    if (!GetExitCodeProcess(process.hProcess, &status)) fail("no exit status");
    if (leave_report) take_back_report_of(process.dwProcessId);
    ExitProcess(status);
}

DWORD WINAPI read_to_end(void*) {
    char byte;
    DWORD count = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count > 0) {
    }
    return 0;
}

DWORD milliseconds(const char* text) {
    if (*text == '\0') return INFINITE;
    DWORD ms = 0;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') fail("bad milliseconds");
        ms = ms * 10 + static_cast<DWORD>(*text - '0');
    }
    return ms;
}

[[noreturn]] void hold(const char* name, const char* sharing, DWORD ms) {
    DWORD share = 0;
    if (lstrcmpA(sharing, "checker") == 0)
        share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    else if (*sharing != '\0' && lstrcmpA(sharing, "none") != 0)
        fail("bad sharing");
    const HANDLE file = CreateFileA(name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot hold the file");
    say(STD_OUTPUT_HANDLE, "held\n");
    const HANDLE reader = CreateThread(nullptr, 0, read_to_end, nullptr, 0, nullptr);
    if (reader == nullptr) fail("cannot wait for standard input");
    WaitForSingleObject(reader, ms);
    CloseHandle(file);
    ExitProcess(0);
}

constexpr DWORD LINE_MAX_BYTES = 2 * MAX_PATH + 2;

// One line of standard input without its line end; false at its end.
bool read_line(char (&line)[LINE_MAX_BYTES]) {
    DWORD n = 0, count = 0;
    char byte;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &count, nullptr) && count > 0) {
        if (byte == '\n') break;
        if (n + 1 >= LINE_MAX_BYTES) fail("a line too long");
        if (byte != '\r') line[n++] = byte;
    }
    line[n] = '\0';
    return count > 0 || n > 0;
}

[[noreturn]] void renames() {
    char line[LINE_MAX_BYTES];
    while (read_line(line)) {
        char* to = line;
        while (*to != '\0' && *to != ' ') ++to;
        if (*to != ' ') fail("a rename line is not FROM TO");
        *to++ = '\0';
        if (MoveFileExA(line, to, MOVEFILE_REPLACE_EXISTING)) {
            say(STD_OUTPUT_HANDLE, "renamed\n");
            continue;
        }
        DWORD error = GetLastError();
        char digits[12];
        int count = 0;
        do digits[count++] = static_cast<char>('0' + error % 10);
        while ((error /= 10) != 0);
        char answer[32] = "refused ";
        int n = lstrlenA(answer);
        while (count > 0) answer[n++] = digits[--count];
        answer[n++] = '\n';
        answer[n] = '\0';
        say(STD_OUTPUT_HANDLE, answer);
    }
    ExitProcess(0);
}

}  // namespace

int main() {
    const char* action = own_argument(1);
    if (lstrcmpA(action, "run") == 0) run(own_argument(2), false, false);
    if (lstrcmpA(action, "runw") == 0) run(own_argument(2), true, false);
    if (lstrcmpA(action, "run-left") == 0) run(own_argument(2), false, true);
    if (lstrcmpA(action, "hold") == 0) {
        static char name[MAX_PATH], sharing[MAX_PATH];
        lstrcpynA(name, own_argument(2), MAX_PATH);
        lstrcpynA(sharing, own_argument(3), MAX_PATH);
        hold(name, sharing, milliseconds(own_argument(4)));
    }
    if (lstrcmpA(action, "renames") == 0) renames();
    fail("usage: winhelper run|runw|run-left FILE | winhelper hold NAME [none|checker [MS]] | winhelper renames");
}
