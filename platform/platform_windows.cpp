// Windows implementation of the platform layer, on kernel32 (and bcrypt for
// the random part of a new file's name): the C run-time library is used for
// neither files nor arguments.
//
// Inputs are opened with read sharing only: other readers may hold the same
// file at once, no writer may, and a file that another process holds open
// for writing cannot be opened (a sharing violation, code 5). Within one run
// a file is held once: a second open of the same file, by whatever name, is
// refused (code 5), found by its volume serial number and file index. Only a
// disk file is judged: a console, a device or a pipe as an input cannot be
// opened (code 5).
//
// The report is always a file this run created: a reparse point (a symbolic
// link, a junction) or a file with a second name under its name is refused;
// otherwise a new file is created beside it with CREATE_NEW and no sharing
// and then takes the report's name in place of whatever stands there, which
// a read-only file, a directory or a file held open refuses.
#include "platform/platform.h"
// The capture build keeps the functions marked MSTCHECK_SYSTEM as system_*.
#include "platform/capture.h"

#include "platform/held_files.h"
#include "platform/replacement_name.h"
#include "platform/system_name.h"

#include <cstddef>
#include <initializer_list>

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#if !defined(__i386__)
#error "The Windows build is a 32-bit x86 program."
#endif

namespace platform {
namespace {

constexpr unsigned char QUOTE = '"';
constexpr unsigned char SEPARATOR_MAX = 32;

const unsigned char* command_line = nullptr;
FaultHandler fault_handler = nullptr;

constexpr std::size_t FAULT_STACK_BYTES = 64 * 1024;
alignas(16) unsigned char fault_stack[FAULT_STACK_BYTES];

std::uint16_t code_from_error(DWORD error) {
    if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE)
        return static_cast<std::uint16_t>(io::WRITE_PROTECTED + (error - ERROR_WRITE_PROTECT));
    switch (error) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_DIR_NOT_EMPTY:
        case ERROR_ALREADY_EXISTS: return io::ACCESS_DENIED;
        case ERROR_DISK_FULL: return io::DISK_FULL;
        case ERROR_TOO_MANY_OPEN_FILES: return io::TOO_MANY_OPEN_FILES;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return io::NOT_ENOUGH_MEMORY;
        default: return static_cast<std::uint16_t>(error & 0xFFFF);
    }
}

std::uint16_t last_error_code() { return code_from_error(GetLastError()); }

// A step of the open path whose failure on its own would refuse the file
// (OTHERWISE) tells a shortage as a shortage instead.
std::uint16_t shortage_or(DWORD error, std::uint16_t otherwise) {
    const std::uint16_t code = code_from_error(error);
    return io::is_shortage(code) ? code : otherwise;
}

bool is_separator(unsigned char c) { return c >= 1 && c <= SEPARATOR_MAX; }

// Copies the word that starts at or after P into OUT (cut to 255 bytes,
// WHOLE false then) and returns where the scan stopped, or nullptr when no
// word is left. Outside
// quotes bytes 1..32 end a word; a double quote switches quoting and is not
// copied; two double quotes in a row are dropped without switching.
const unsigned char* next_word(const unsigned char* p, char (&out)[256], bool& whole) {
    whole = true;
    while (is_separator(*p)) ++p;
    if (*p == '\0') return nullptr;
    std::size_t n = 0;
    bool quoted = false;
    for (; *p != '\0'; ++p) {
        if (*p == QUOTE) {
            if (p[1] == QUOTE)
                ++p;
            else
                quoted = !quoted;
            continue;
        }
        if (!quoted && is_separator(*p)) break;
        if (n < sizeof out - 1)
            out[n++] = static_cast<char>(*p);
        else
            whole = false;
    }
    out[n] = '\0';
    return p;
}

std::uint16_t fault_number(DWORD exception_code) {
    switch (exception_code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_STACK_OVERFLOW:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_GUARD_PAGE:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_DATATYPE_MISALIGNMENT: return 216;
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_STACK_CHECK: return 200;
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_PRIV_INSTRUCTION: return 218;
        default: return 0;
    }
}

// After a stack overflow the faulting stack has too little room left for
// the diagnostic, so the handler runs on a stack of its own. It never
// returns: it ends the process.
[[noreturn]] void run_handler_on_fault_stack(std::uint16_t number, const void* origin) {
    // 16-byte aligned at the call once the two arguments are pushed.
    unsigned char* const top = fault_stack + FAULT_STACK_BYTES - 8;
    asm volatile(
        "movl %0, %%esp\n\t"
        "pushl %2\n\t"
        "pushl %1\n\t"
        "call *%3\n\t"
        :
        : "r"(top), "r"(static_cast<std::uint32_t>(number)), "r"(origin), "r"(fault_handler)
        : "memory");
    __builtin_unreachable();
}

// Anything that is not a processor fault goes on to the system's handling.
LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    const std::uint16_t number = fault_number(record->ExceptionCode);
    if (number == 0) return EXCEPTION_CONTINUE_SEARCH;
    run_handler_on_fault_stack(number, record->ExceptionAddress);
}

// Wine's ntdll exports its version; Windows' own does not.
bool under_wine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

constexpr UINT DIRECTORY_UNITS = MAX_PATH + 1;
// "C:", the system drive's root without its backslash.
constexpr int DRIVE_UNITS = 2;

// The units of a directory's name that a Get...Directory call gave (SIZE,
// without the end NUL) before a last backslash, which a drive's root keeps
// and another directory may be given with; 0 when the name did not fit.
int without_last_backslash(const WCHAR* name, UINT size) {
    if (size == 0 || size >= DIRECTORY_UNITS) return 0;
    return static_cast<int>(name[size - 1] == L'\\' ? size - 1 : size);
}

// Windows names differ in case only as spellings of one directory.
bool same_directory(const WCHAR* a, int a_units, const WCHAR* b, int b_units) {
    return a_units > 0 && b_units > 0 && CompareStringOrdinal(a, a_units, b, b_units, TRUE) == CSTR_EQUAL;
}

// The current directory is wine's fallback: the Windows directory, where
// wine starts a program whose directory has no Windows name it can make,
// or the root of the Windows directory's drive, where it starts one whose
// directory it cannot open.
bool in_wine_fallback_directory() {
    WCHAR current[DIRECTORY_UNITS];
    WCHAR windows[DIRECTORY_UNITS];
    const int current_units = without_last_backslash(current, GetCurrentDirectoryW(DIRECTORY_UNITS, current));
    const int windows_units = without_last_backslash(windows, GetWindowsDirectoryW(windows, DIRECTORY_UNITS));
    const bool has_drive = windows_units > DRIVE_UNITS && windows[DRIVE_UNITS - 1] == L':';
    return same_directory(current, current_units, windows, windows_units) ||
           (has_drive && same_directory(current, current_units, windows, DRIVE_UNITS));
}

}  // namespace

StartDirectory start(int, char**, FaultHandler on_fault) {
    command_line = reinterpret_cast<const unsigned char*>(GetCommandLineA());
    fault_handler = on_fault;
    SetUnhandledExceptionFilter(on_unhandled_exception);
    return under_wine() && in_wine_fallback_directory() ? StartDirectory::wine_fallback : StartDirectory::given;
}

bool MSTCHECK_SYSTEM(command_argument)(int i, char (&out)[256]) {
    out[0] = '\0';
    bool whole = true;
    const unsigned char* p = command_line;
    // Word 0 is the program's name.
    for (int word = 0; word <= i && p != nullptr; ++word) p = next_word(p, out, whole);
    if (p == nullptr) out[0] = '\0';
    return p == nullptr || whole;
}

#if defined(MSTCHECK_CAPTURE)
std::int32_t system_command_argument_count() {
    char word[256];
    bool whole = true;
    std::int32_t count = -1;  // word 0 is the program's name
    for (const unsigned char* p = command_line; p != nullptr; ++count) p = next_word(p, word, whole);
    return count > 0 ? count - 1 : 0;
}
#endif

bool MSTCHECK_SYSTEM(file_exists)(const char* name) {
    const DWORD attributes = GetFileAttributesA(SystemName(name).get());
    // A look that fails for want of memory says nothing of the name.
    if (attributes == INVALID_FILE_ATTRIBUTES) return shortage_or(GetLastError(), 0) != 0;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

struct FileIdentity {
    DWORD volume;
    DWORD index_high;
    DWORD index_low;
    bool operator==(const FileIdentity& o) const {
        return volume == o.volume && index_high == o.index_high && index_low == o.index_low;
    }
};
HeldFiles<HANDLE, FileIdentity> held;

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

Handle refuse(HANDLE h, std::uint16_t refusal, std::uint16_t& code) {
    CloseHandle(h);
    code = refusal;
    return NO_HANDLE;
}

}  // namespace

namespace {

// Whether NAME may be opened to be read, from what the system says of the
// name without opening it: a device (CON, NUL, COM1, also as the last part
// of a path, where its full name is \\.\NAME) or a directory is refused
// before it is opened.
bool looks_readable(const SystemName& name, std::uint16_t& code) {
    char full[NAME_BYTES];
    const DWORD size = GetFullPathNameA(name.get(), sizeof full, full, nullptr);
    if (size >= 4 && size < sizeof full && full[0] == '\\' && full[1] == '\\' && full[2] == '.' && full[3] == '\\') {
        code = io::ACCESS_DENIED;
        return false;
    }
    const DWORD attributes = GetFileAttributesA(name.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        code = last_error_code();
        return false;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        code = io::ACCESS_DENIED;
        return false;
    }
    return true;
}

}  // namespace

Handle MSTCHECK_SYSTEM(open_for_reading)(const char* name, std::uint16_t& code) {
    const SystemName system_name(name);
    if (!looks_readable(system_name, code)) return NO_HANDLE;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The plain checker shares a file with readers only; a judge may keep
    // its own handles open with any rights.
    constexpr DWORD SHARING = JUDGE_OWNS_FILES ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    const HANDLE h = CreateFileA(system_name.get(), GENERIC_READ, SHARING, &inheritable, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        code = last_error_code();
        return NO_HANDLE;
    }
    // A console or a device would be read for ever, or wait for input: the
    // handle must be what the name was seen to be. A handle that cannot be
    // told for want of memory is a shortage.
    const DWORD type = GetFileType(h);
    if (type != FILE_TYPE_DISK) {
        const DWORD error = type == FILE_TYPE_UNKNOWN ? GetLastError() : NO_ERROR;
        return refuse(h, shortage_or(error, io::ACCESS_DENIED), code);
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return refuse(h, shortage_or(GetLastError(), io::ACCESS_DENIED), code);
    if (!JUDGE_OWNS_FILES) {
        if (held.holds(identity_of(info))) return refuse(h, io::ACCESS_DENIED, code);
        if (held.full()) return refuse(h, io::TOO_MANY_OPEN_FILES, code);
        held.add(h, identity_of(info));
    }
    return reinterpret_cast<Handle>(h);
}

// The capture build keeps its report in memory (capture.h) and replaces no
// jury files.
#if !defined(MSTCHECK_CAPTURE)
namespace {

// Looked at before anything is created, through a handle that asks for no
// access and so is refused by no other handle's sharing: a link, a second
// name, a directory or a read-only file under the name is never replaced
// (the replacing rename itself would refuse the last two on Windows, not
// under wine). A name that cannot be opened so is left to the rename, which
// gives its own code.
bool refuses_replacement(const SystemName& name) {
    const HANDLE h = CreateFileA(name.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    constexpr DWORD KEPT = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
    BY_HANDLE_FILE_INFORMATION info;
    const bool refused =
        !GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & KEPT) != 0 || info.nNumberOfLinks > 1;
    CloseHandle(h);
    return refused;
}

}  // namespace

namespace {

// The new report's first name: the report's own with the process number
// after it, so that checkers in one directory never share it.
SystemName name_beside(const char* report) {
    char name[NAME_BYTES];
    std::size_t n = 0;
    for (; n < NAME_BYTES - 16 && report[n] != '\0'; ++n) name[n] = report[n];
    name[n++] = '.';
    char digits[10];
    std::size_t count = 0;
    for (DWORD id = GetCurrentProcessId(); count == 0 || id != 0; id /= 10)
        digits[count++] = static_cast<char>('0' + id % 10);
    while (count > 0) name[n++] = digits[--count];
    for (const char c : {'.', 'n', 'e', 'w', '\0'}) name[n++] = c;
    return SystemName(name);
}

// Gives the new file the report's name in place of whatever stands under
// it, through the file's own handle. The name alone changes hands: a file
// under it that existed before is never opened, and under wine, where a
// host symbolic link is no reparse point, the file it points to is not
// touched, as a delete by name would touch it.
bool take_name(HANDLE h, const SystemName& report) {
    constexpr int NAME_CHARS = static_cast<int>(NAME_BYTES);
    alignas(FILE_RENAME_INFO) unsigned char bytes[sizeof(FILE_RENAME_INFO) + NAME_CHARS * sizeof(WCHAR)] = {};
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(bytes);
    rename->ReplaceIfExists = TRUE;
    const int chars = MultiByteToWideChar(CP_ACP, 0, report.get(), -1, rename->FileName, NAME_CHARS);
    if (chars <= 1) return false;
    rename->FileNameLength = static_cast<DWORD>((chars - 1) * sizeof(WCHAR));
    return SetFileInformationByHandle(h, FileRenameInfo, rename, sizeof bytes);
}

// A new file that could not take the report's name goes again.
void discard(HANDLE h) {
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(h);
}

}  // namespace

Handle create_for_writing(const char* name, std::uint16_t& code) {
    const SystemName system_name(name);
    if (refuses_replacement(system_name)) {
        code = io::ACCESS_DENIED;
        return NO_HANDLE;
    }
    const SystemName new_name = name_beside(system_name.get());
    const HANDLE h = CreateFileA(new_name.get(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        code = error == ERROR_FILE_EXISTS ? io::ACCESS_DENIED : code_from_error(error);
        return NO_HANDLE;
    }
    // A read-only file, a directory or a file held open under the name
    // refuses to be replaced.
    if (!take_name(h, system_name)) {
        code = last_error_code();
        discard(h);
        if (code == 0) code = io::ACCESS_DENIED;
        return NO_HANDLE;
    }
    return reinterpret_cast<Handle>(h);
}

namespace {

bool draw_random(std::uint32_t& random, std::uint16_t& code) {
    const NTSTATUS status =
        BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (BCRYPT_SUCCESS(status)) return true;
    code = io::GENERAL_FAILURE;
    return false;
}

}  // namespace

bool begin_replacement(const char* name, Replacement& r, std::uint16_t& code) {
    r.name = name;
    r.handle = NO_HANDLE;
    for (int draw = 0; draw < REPLACEMENT_DRAWS; ++draw) {
        std::uint32_t random = 0;
        if (!draw_random(random, code)) return false;
        // Composed from NAME itself, whose system name is cut at NAME_BYTES.
        char composed[NAME_BYTES];
        if (!replacement_name(name, random, composed, sizeof composed)) {
            code = io::PATH_NOT_FOUND;
            return false;
        }
        const SystemName beside(composed);
        std::size_t n = 0;
        for (; beside.get()[n] != '\0'; ++n) r.beside[n] = beside.get()[n];
        r.beside[n] = '\0';
        const HANDLE h = CreateFileA(r.beside, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            r.handle = reinterpret_cast<Handle>(h);
            return true;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS) {
            code = code_from_error(error);
            return false;
        }
    }
    code = io::ACCESS_DENIED;
    return false;
}

bool commit_replacement(Replacement& r, std::uint16_t& code) {
    const HANDLE h = reinterpret_cast<HANDLE>(r.handle);
    const bool flushed = FlushFileBuffers(h);
    const bool closed = CloseHandle(h);
    r.handle = NO_HANDLE;
    if (flushed && closed &&
        MoveFileExA(r.beside, SystemName(r.name).get(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    code = last_error_code();
    DeleteFileA(r.beside);
    return false;
}

void abandon_replacement(Replacement& r) {
    if (r.handle != NO_HANDLE) CloseHandle(reinterpret_cast<HANDLE>(r.handle));
    r.handle = NO_HANDLE;
    DeleteFileA(r.beside);
}
#endif

std::int32_t read(Handle h, unsigned char* to, std::int32_t size, std::uint16_t& code) {
    DWORD count = 0;
    if (ReadFile(reinterpret_cast<HANDLE>(h), to, static_cast<DWORD>(size), &count, nullptr)) {
        return static_cast<std::int32_t>(count);
    }
    const DWORD error = GetLastError();
    if (error != ERROR_BROKEN_PIPE) code = code_from_error(error);
    return 0;
}

bool MSTCHECK_SYSTEM(write)(Handle h, const unsigned char* from, std::int32_t size) {
    DWORD count = 0;
    return WriteFile(reinterpret_cast<HANDLE>(h), from, static_cast<DWORD>(size), &count, nullptr) &&
           count == static_cast<DWORD>(size);
}

void MSTCHECK_SYSTEM(close)(Handle h) {
    held.forget(reinterpret_cast<HANDLE>(h));
    CloseHandle(reinterpret_cast<HANDLE>(h));
}

bool tell(Handle h, std::int64_t& offset) {
    LONG high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(reinterpret_cast<HANDLE>(h), 0, &high, FILE_CURRENT);
    if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
    offset = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low);
    return true;
}

bool seek(Handle h, std::int64_t offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(NO_ERROR);
    const DWORD low =
        SetFilePointer(reinterpret_cast<HANDLE>(h), static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

namespace {

// Best effort: what the stream does not take is lost.
void write_whole(DWORD stream, const char* text, std::int32_t size) {
    const HANDLE out = GetStdHandle(stream);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    while (size > 0) {
        DWORD count = 0;
        if (!WriteFile(out, text, static_cast<DWORD>(size), &count, nullptr) || count == 0) return;
        text += count;
        size -= static_cast<std::int32_t>(count);
    }
}

}  // namespace

void MSTCHECK_SYSTEM(write_standard_output)(const char* text, std::int32_t size) {
    write_whole(STD_OUTPUT_HANDLE, text, size);
}

void write_standard_error(const char* text, std::int32_t size) { write_whole(STD_ERROR_HANDLE, text, size); }

void* zeroed_memory(std::size_t size) { return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE); }

// Large pages need a privilege that a judge's account does not hold: a
// block is committed memory like any other.
void* block_memory(std::size_t size) { return zeroed_memory(size); }
void release_block_memory(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

[[noreturn]] void MSTCHECK_SYSTEM(exit_process)(std::int32_t status) { ExitProcess(static_cast<UINT>(status)); }

std::uint32_t code_position(const void* address) {
    // Relative to the image base, so that the same place prints the same
    // value wherever the loader put the image.
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    return static_cast<std::uint32_t>(at >= base ? at - base : at);
}

}  // namespace platform
