// Windows implementation of the platform layer, on kernel32 (and bcrypt for
// the random part of a new file's name): the C run-time library is used for
// neither files nor arguments. The command line and every name go to the
// system in UTF-16 (system_name.h), since the ANSI functions best-fit a
// character the code page lacks to another name.
//
// Inputs are opened with read and delete sharing: other readers may hold
// the same file at once, and a jury may rename over it or remove it
// meanwhile, which leaves this handle reading the old file; no writer may,
// and a file that another process holds open for writing cannot be opened
// (a sharing violation, code 5). Within one run
// a file is held once: a second open of the same file, by whatever name, is
// refused (code 5), found by its volume serial number and 128-bit file id
// (and, where the volume gives no serial, by the handles). Only a
// disk file is judged: a console, a device or a pipe as an input cannot be
// opened (code 5).
//
// The report is always a file this run created: a reparse point (a symbolic
// link, a junction) or a file with a second name under its name is refused;
// otherwise a new file is created beside it with CREATE_NEW and no sharing,
// under a name with a random part that no other writer holds, and then
// takes the report's name in place of whatever stands there, which a
// read-only file, a directory or a file held open refuses.
#include "platform/platform.h"
// The capture build keeps the functions marked MSTCHECK_SYSTEM as system_*.
#include "platform/capture.h"

#include "platform/held_files.h"
#include "platform/replacement_name.h"
#include "platform/system_name.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#if !defined(__i386__)
#error "The Windows build is a 32-bit x86 program."
#endif

namespace platform {
namespace {

constexpr WCHAR QUOTE = L'"';
constexpr WCHAR SEPARATOR_MAX = 32;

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

bool is_separator(WCHAR c) { return c >= 1 && c <= SEPARATOR_MAX; }

// Word I (0 is the program's name) into OUT; false when there is none.
bool word_at(int i, Word& out) {
    const WCHAR* p = GetCommandLineW();
    for (int word = 0; word <= i && p != nullptr; ++word) p = next_word(p, out);
    return p != nullptr;
}

// A name's bytes that no argument gave: UTF-8 when they are UTF-8 of a name
// the code page cannot hold (the form bytes_of gives such a name), else the
// code page's. Returns the units written to OUT (at most CAPACITY - 1).
int units_of(const char* bytes, int size, WCHAR* out, int capacity) {
    if (size == 0) return 0;
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, size, out, capacity - 1);
    if (n > 0) {
        BOOL defaulted = FALSE;
        if (WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, out, n, nullptr, 0, nullptr, &defaulted) == 0 ||
            defaulted)
            return n;
    }
    return MultiByteToWideChar(CP_ACP, 0, bytes, size, out, capacity - 1);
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

const WCHAR* next_word(const WCHAR* p, Word& out) {
    out.size = 0;
    while (is_separator(*p)) ++p;
    if (*p == L'\0') return nullptr;
    bool quoted = false;
    for (; *p != L'\0'; ++p) {
        if (*p == QUOTE) {
            if (p[1] == QUOTE)
                ++p;
            else
                quoted = !quoted;
            continue;
        }
        if (!quoted && is_separator(*p)) break;
        if (out.size < static_cast<int>(WIDE_NAME_UNITS) - 1) out.units[out.size++] = *p;
    }
    out.units[out.size] = L'\0';
    return p;
}

int bytes_of(const WCHAR* units, int size, char* out, int capacity) {
    BOOL defaulted = FALSE;
    int n = size == 0 ? 0
                      : WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, units, size, out, capacity - 1, nullptr,
                                            &defaulted);
    if (size > 0 && (n == 0 || defaulted))
        n = WideCharToMultiByte(CP_UTF8, 0, units, size, out, capacity - 1, nullptr, nullptr);
    out[n] = '\0';
    return n;
}

StartDirectory start(int, char**, FaultHandler on_fault) {
    fault_handler = on_fault;
    SetUnhandledExceptionFilter(on_unhandled_exception);
    return under_wine() && in_wine_fallback_directory() ? StartDirectory::wine_fallback : StartDirectory::given;
}

namespace {
Word word;
WordBytes word_bytes;
}  // namespace

bool MSTCHECK_SYSTEM(command_argument)(int i, char (&out)[NAME_MAX_BYTES + 1]) {
    out[0] = '\0';
    if (!word_at(i, word)) return true;
    const int n = bytes_of(word.units, word.size, word_bytes.bytes, sizeof word_bytes.bytes);
    const int kept = n < static_cast<int>(sizeof out) ? n : static_cast<int>(sizeof out) - 1;
    for (int k = 0; k < kept; ++k) out[k] = word_bytes.bytes[k];
    out[kept] = '\0';
    return kept == n;
}

#if defined(MSTCHECK_CAPTURE)
std::int32_t system_command_argument_count() {
    std::int32_t count = -1;  // word 0 is the program's name
    for (const WCHAR* p = GetCommandLineW(); p != nullptr; ++count) p = next_word(p, word);
    return count > 0 ? count - 1 : 0;
}
#endif

namespace {
// A name's separators may have been spelled either way since the argument.
bool same_name_byte(char a, char b) { return a == b || ((a == '/' || a == '\\') && (b == '/' || b == '\\')); }
}  // namespace

WideName::WideName(const char* name) {
    int size = 0;
    while (name[size] != '\0') ++size;
    // The argument whose bytes begin the name, the longest, gives its own
    // units; the rest is read back by the rule of bytes_of.
    int taken_bytes = 0;
    int units = 0;
    const WCHAR* p = next_word(GetCommandLineW(), word);  // the program's name
    while (p != nullptr && (p = next_word(p, word)) != nullptr) {
        const int n = bytes_of(word.units, word.size, word_bytes.bytes, sizeof word_bytes.bytes);
        if (n <= taken_bytes || n > size) continue;
        int k = 0;
        while (k < n && same_name_byte(word_bytes.bytes[k], name[k])) ++k;
        if (k < n) continue;
        taken_bytes = n;
        for (units = 0; units < word.size; ++units) units_[units] = word.units[units];
    }
    units +=
        units_of(name + taken_bytes, size - taken_bytes, units_ + units, static_cast<int>(WIDE_NAME_UNITS) - units);
    units_[units] = L'\0';
    for (int k = 0; k < units; ++k)
        if (units_[k] == L'/') units_[k] = L'\\';
}

#if !defined(MSTCHECK_CAPTURE)
void contestant_output_is(const char*) {}
#endif

bool MSTCHECK_SYSTEM(file_exists)(const char* name) {
    const DWORD attributes = GetFileAttributesW(WideName(name).get());
    // A look that fails for want of memory says nothing of the name.
    if (attributes == INVALID_FILE_ATTRIBUTES) return shortage_or(GetLastError(), 0) != 0;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

namespace {

// Two handles of one file id on a volume that gives no serial: one file when
// their final paths are one, or when each is one of several names of a file
// that matches in link count, size and times, as a hard link's twin does; a
// file of the same id on another such volume differs in its path, and in
// its times unless both were made in the same 100 ns. A path or a record that
// cannot be had counts as the same, so that a file is never held twice for
// want of a name.
bool same_file_without_serial(HANDLE a, HANDLE b) {
    static WCHAR path_a[WIDE_NAME_UNITS];
    static WCHAR path_b[WIDE_NAME_UNITS];
    const DWORD size_a = GetFinalPathNameByHandleW(a, path_a, WIDE_NAME_UNITS, FILE_NAME_NORMALIZED);
    const DWORD size_b = GetFinalPathNameByHandleW(b, path_b, WIDE_NAME_UNITS, FILE_NAME_NORMALIZED);
    if (size_a == 0 || size_b == 0 || size_a >= WIDE_NAME_UNITS || size_b >= WIDE_NAME_UNITS) return true;
    if (CompareStringOrdinal(path_a, static_cast<int>(size_a), path_b, static_cast<int>(size_b), FALSE) == CSTR_EQUAL)
        return true;
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (!GetFileInformationByHandle(a, &ia) || !GetFileInformationByHandle(b, &ib)) return true;
    const auto same_time = [](const FILETIME& x, const FILETIME& y) {
        return x.dwLowDateTime == y.dwLowDateTime && x.dwHighDateTime == y.dwHighDateTime;
    };
    return ia.nNumberOfLinks > 1 && ia.nNumberOfLinks == ib.nNumberOfLinks && ia.nFileSizeLow == ib.nFileSizeLow &&
           ia.nFileSizeHigh == ib.nFileSizeHigh && same_time(ia.ftLastWriteTime, ib.ftLastWriteTime) &&
           same_time(ia.ftCreationTime, ib.ftCreationTime);
}

// Volume serial and 128-bit file id. Where the serial is 0 (wine on tmpfs
// and on other file systems that give none) two volumes may give one file
// id to two files, so the handles themselves decide.
struct FileIdentity {
    HANDLE handle;
    FILE_ID_INFO id;

    bool operator==(const FileIdentity& o) const {
        const auto* a = reinterpret_cast<const unsigned char*>(&id);
        const auto* b = reinterpret_cast<const unsigned char*>(&o.id);
        for (std::size_t k = 0; k < sizeof id; ++k)
            if (a[k] != b[k]) return false;
        return id.VolumeSerialNumber != 0 || same_file_without_serial(handle, o.handle);
    }
};
HeldFiles<HANDLE, FileIdentity> held;

// The 128-bit id where the system gives one, else the 64-bit file index
// widened; false when neither can be had.
bool identity_of(HANDLE h, FileIdentity& identity) {
    identity = {h, {}};
    if (GetFileInformationByHandleEx(h, FileIdInfo, &identity.id, sizeof identity.id)) return true;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    identity.id.VolumeSerialNumber = info.dwVolumeSerialNumber;
    const DWORD index[] = {info.nFileIndexLow, info.nFileIndexHigh};
    static_assert(sizeof index <= sizeof identity.id.FileId.Identifier);
    auto* to = identity.id.FileId.Identifier;
    for (std::size_t k = 0; k < sizeof index; ++k) to[k] = reinterpret_cast<const BYTE*>(index)[k];
    return true;
}

}  // namespace

bool one_file(HANDLE a, HANDLE b) {
    FileIdentity ia, ib;
    return identity_of(a, ia) && identity_of(b, ib) && ia == ib;
}

namespace {

Handle refuse(HANDLE h, std::uint16_t refusal, std::uint16_t& code) {
    CloseHandle(h);
    code = refusal;
    return NO_HANDLE;
}

}  // namespace

namespace {

// A device (CON, NUL, COM1, also as the last part of a path, where its full
// name is \\.\NAME), told from the name alone.
bool names_a_device(const WideName& name) {
    static WCHAR full[WIDE_NAME_UNITS];
    const DWORD size = GetFullPathNameW(name.get(), WIDE_NAME_UNITS, full, nullptr);
    return size >= 4 && size < WIDE_NAME_UNITS && full[0] == L'\\' && full[1] == L'\\' && full[2] == L'.' &&
           full[3] == L'\\';
}

Kind kind_of(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::directory;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return Kind::device;
    return Kind::file;
}

void failed_look(DWORD error, Look& look) {
    look.code = code_from_error(error);
    look.what = look.code == io::FILE_NOT_FOUND || look.code == io::PATH_NOT_FOUND ? Kind::missing : Kind::unknown;
}

// What a reparse point leads to, through a handle that asks for no access
// and so opens no device and waits for no pipe's writer.
void follow(const WideName& name, Look& look) {
    const HANDLE h = CreateFileW(name.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed_look(GetLastError(), look);
    BY_HANDLE_FILE_INFORMATION info;
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_PIPE)
        look.what = Kind::pipe;
    else if (type == FILE_TYPE_CHAR)
        look.what = Kind::device;
    else if (GetFileInformationByHandle(h, &info))
        look.what = kind_of(info.dwFileAttributes);
    else
        failed_look(GetLastError(), look);
    CloseHandle(h);
}

Look look_at(const WideName& name) {
    Look look;
    if (names_a_device(name)) {
        look.what = Kind::device;
        return look;
    }
    const DWORD attributes = GetFileAttributesW(name.get());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        failed_look(GetLastError(), look);
        return look;
    }
    look.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (look.link)
        follow(name, look);
    else
        look.what = kind_of(attributes);
    return look;
}

// Whether NAME may be opened to be read, from what the system says of the
// name without opening it: a device or a directory is refused before it is
// opened.
bool looks_readable(const WideName& name, std::uint16_t& code) {
    const Look look = look_at(name);
    code = look.what == Kind::file                                    ? 0
           : look.what == Kind::missing || look.what == Kind::unknown ? look.code
                                                                      : io::ACCESS_DENIED;
    return code == 0;
}

}  // namespace

Look look(const char* name) { return look_at(WideName(name)); }

// Windows renames one name at a time: a test folder's files are replaced
// one by one.
Exchange exchange_folders(const char*, const char*, std::uint16_t&) { return Exchange::unsupported; }
bool can_exchange_folders() { return false; }

void read_as_one_test(const char*, const char*) {}

Handle MSTCHECK_SYSTEM(open_for_reading)(const char* name, std::uint16_t& code) {
    const WideName system_name(name);
    if (!looks_readable(system_name, code)) return NO_HANDLE;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // The plain checker shares a file with readers and with a rename or a
    // delete of its name, never with a writer: a jury that replaces the
    // test meanwhile takes the name, and this handle reads the old file to
    // its end. A judge may keep its own handles open with any rights.
    constexpr DWORD SHARING =
        JUDGE_OWNS_FILES ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ | FILE_SHARE_DELETE;
    const HANDLE h = CreateFileW(system_name.get(), GENERIC_READ, SHARING, &inheritable, OPEN_EXISTING,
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
    FileIdentity identity;
    if (!identity_of(h, identity)) return refuse(h, shortage_or(GetLastError(), io::ACCESS_DENIED), code);
    if (!JUDGE_OWNS_FILES) {
        if (held.holds(identity)) return refuse(h, io::ACCESS_DENIED, code);
        if (held.full()) return refuse(h, io::TOO_MANY_OPEN_FILES, code);
        held.add(h, identity);
    }
    return reinterpret_cast<Handle>(h);
}

// The capture build keeps its report in memory (capture.h) and replaces no
// jury files.
#if !defined(MSTCHECK_CAPTURE)
namespace {

// Looked at before anything is created, through a handle that asks for no
// access and so is refused by no other handle's sharing: a link, a second
// name, a directory, a read-only file or a file this run reads under the
// name is never replaced (the replacing rename itself would refuse the
// directory, the read-only file and any file held open on Windows, not all
// of them under wine). A name that cannot be opened so is left to the
// rename, which gives its own code.
bool refuses_replacement(const WideName& name) {
    const HANDLE h = CreateFileW(name.get(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const Look old = look_at(name);
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity identity;
    const bool refused = old.link || (old.what != Kind::file && old.what != Kind::unknown) ||
                         !GetFileInformationByHandle(h, &info) ||
                         (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 || info.nNumberOfLinks > 1 ||
                         (identity_of(h, identity) && held.holds(identity));
    CloseHandle(h);
    return refused;
}

bool draw_random(std::uint32_t& random, std::uint16_t& code) {
    const NTSTATUS status =
        BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random), sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (BCRYPT_SUCCESS(status)) return true;
    code = io::GENERAL_FAILURE;
    return false;
}

// A name beside NAME with a random part (replacement_name.h) in BESIDE;
// false with CODE when there is no random number or the name is too long
// (code 3).
bool draw_name_beside(const char* name, char (&beside)[REPLACEMENT_NAME_BYTES], std::uint16_t& code) {
    std::uint32_t random = 0;
    if (!draw_random(random, code)) return false;
    // Composed from NAME itself, whose system name is cut at NAME_BYTES.
    char composed[NAME_BYTES];
    if (!replacement_name(name, random, composed, sizeof composed)) {
        code = io::PATH_NOT_FOUND;
        return false;
    }
    const SystemName separated(composed);
    std::size_t n = 0;
    for (; separated.get()[n] != '\0'; ++n) beside[n] = separated.get()[n];
    beside[n] = '\0';
    return true;
}

// A new file beside NAME (replacement_name.h), created exclusively with
// ACCESS and no sharing, its name in BESIDE; a name taken (a leftover of a
// killed writer, another writer's new file) is drawn again. NO_HANDLE with
// CODE when it cannot be made: a name too long is code 3, a name taken at
// every draw code 5.
HANDLE create_beside(const char* name, DWORD access, char (&beside)[REPLACEMENT_NAME_BYTES], std::uint16_t& code) {
    for (int draw = 0; draw < REPLACEMENT_DRAWS; ++draw) {
        if (!draw_name_beside(name, beside, code)) return INVALID_HANDLE_VALUE;
        const HANDLE h = CreateFileW(WideName(beside).get(), access, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS) {
            code = code_from_error(error);
            return INVALID_HANDLE_VALUE;
        }
    }
    code = io::ACCESS_DENIED;
    return INVALID_HANDLE_VALUE;
}

// The rename info of NAME's full path, for SetFileInformationByHandle.
struct RenameInfo {
    alignas(FILE_RENAME_INFO) unsigned char bytes[sizeof(FILE_RENAME_INFO) + WIDE_NAME_UNITS * sizeof(WCHAR)];
    DWORD size = 0;
};

bool rename_info_of(const WCHAR* name, RenameInfo& info) {
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.bytes);
    *rename = {};
    const DWORD units = GetFullPathNameW(name, WIDE_NAME_UNITS, rename->FileName, nullptr);
    if (units == 0 || units >= WIDE_NAME_UNITS) return false;
    rename->FileNameLength = units * sizeof(WCHAR);
    info.size = static_cast<DWORD>(sizeof(FILE_RENAME_INFO) + units * sizeof(WCHAR));
    return true;
}

// Gives the file of H the name TO in place of whatever stands there,
// through the file's own handle, so that the name alone changes hands: a
// file under it that existed before is never opened, and under wine, where
// a host symbolic link is no reparse point, the file it points to is not
// touched, as a delete by name would touch it. The classic rename, which a
// file held open by anyone refuses (the report's rule); with PAST_READERS
// the rename of POSIX semantics first (Windows 10 1809 and later, on NTFS),
// which replaces a file that readers hold open with delete sharing, as the
// checker holds its inputs, and they go on reading the old file to its end.
// Where that rename is not there (older systems, other file systems, wine
// 8, which refuses any rename over a file that is open) the classic one is
// all there is.
bool take_name(HANDLE h, const WCHAR* to, bool past_readers) {
    // Windows 10's values; the headers give them names only for a later
    // _WIN32_WINNT than the build's, whose programs run on older systems.
    constexpr auto RENAME_INFO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    constexpr DWORD REPLACE_IF_EXISTS = 0x1;
    constexpr DWORD POSIX_SEMANTICS = 0x2;
    static RenameInfo info;
    if (!rename_info_of(to, info)) return false;
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(info.bytes);
    if (past_readers) {
        // The flags take the place of ReplaceIfExists, its first member.
        constexpr DWORD flags = REPLACE_IF_EXISTS | POSIX_SEMANTICS;
        std::memcpy(info.bytes, &flags, sizeof flags);
        if (SetFileInformationByHandle(h, RENAME_INFO_EX, rename, info.size)) return true;
        constexpr DWORD none = 0;
        std::memcpy(info.bytes, &none, sizeof none);
    }
    rename->ReplaceIfExists = TRUE;
    return SetFileInformationByHandle(h, FileRenameInfo, rename, info.size);
}

// A reader may let go of a file soon: a rename that a held file refuses is
// tried again for a while before it counts as failed.
constexpr DWORD RENAME_TRIES = 60;
constexpr DWORD RENAME_PAUSE_MS = 50;

bool refused_by_a_holder(DWORD error) { return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION; }

// ATTEMPT, made again while a holder of the file refuses it, RENAME_TRIES
// times at most; whether one succeeded, the last one's error kept.
template <class Attempt>
bool while_a_holder_refuses(Attempt attempt) {
    for (DWORD tries = 1;; ++tries) {
        if (attempt()) return true;
        const DWORD error = GetLastError();
        if (tries == RENAME_TRIES || !refused_by_a_holder(error)) return false;
        Sleep(RENAME_PAUSE_MS);
        SetLastError(error);
    }
}

bool take_name_retried(HANDLE h, const WCHAR* to) {
    return while_a_holder_refuses([&] { return take_name(h, to, true); });
}

// NAME opened for a rename over it, as the rename would open it: a reader
// that holds it without delete sharing refuses, and is waited for.
HANDLE open_for_rename_over(const WCHAR* name) {
    HANDLE h = INVALID_HANDLE_VALUE;
    while_a_holder_refuses([&] {
        h = CreateFileW(name, DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    return h;
}

// A new file that could not take the report's name goes again.
void discard(HANDLE h) {
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
    CloseHandle(h);
}

// The report's new file, beside it until it takes the report's name.
char report_beside[REPLACEMENT_NAME_BYTES];

}  // namespace

Handle create_for_writing(const char* name, std::uint16_t& code) {
    const WideName report(name);
    if (refuses_replacement(report)) {
        code = io::ACCESS_DENIED;
        return NO_HANDLE;
    }
    const HANDLE h = create_beside(name, GENERIC_WRITE | DELETE, report_beside, code);
    if (h == INVALID_HANDLE_VALUE) return NO_HANDLE;
    // A read-only file, a directory or a file held open under the name
    // refuses to be replaced, at once: the checker waits for no one.
    if (!take_name(h, report.get(), false)) {
        code = last_error_code();
        discard(h);
        if (code == 0) code = io::ACCESS_DENIED;
        return NO_HANDLE;
    }
    return reinterpret_cast<Handle>(h);
}

bool begin_replacement(const char* name, Replacement& r, std::uint16_t& code) {
    r.name = name;
    r.handle = NO_HANDLE;
    const HANDLE h = create_beside(name, GENERIC_WRITE, r.beside, code);
    if (h == INVALID_HANDLE_VALUE) return false;
    r.handle = reinterpret_cast<Handle>(h);
    return true;
}

bool keep_beside(const char* name, char (&kept)[REPLACEMENT_NAME_BYTES], std::uint16_t& code) {
    const WideName old(name);
    // Held while the second name is made, so that no reader that would
    // refuse the rename comes in meanwhile.
    const HANDLE h = open_for_rename_over(old.get());
    if (h == INVALID_HANDLE_VALUE) {
        code = last_error_code();
        return false;
    }
    bool made = false;
    code = io::ACCESS_DENIED;
    for (int draw = 0; !made && draw < REPLACEMENT_DRAWS; ++draw) {
        if (!draw_name_beside(name, kept, code)) break;
        const WideName second(kept);
        made = CreateHardLinkW(second.get(), old.get(), nullptr) || CopyFileW(old.get(), second.get(), TRUE);
        const DWORD error = GetLastError();
        if (!made && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            code = code_from_error(error);
            break;
        }
        code = io::ACCESS_DENIED;
    }
    CloseHandle(h);
    return made;
}

bool rename_over(const char* from, const char* to, std::uint16_t& code) {
    const HANDLE h =
        CreateFileW(WideName(from).get(), DELETE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        code = last_error_code();
        return false;
    }
    const bool renamed = take_name_retried(h, WideName(to).get());
    if (!renamed) code = last_error_code();
    CloseHandle(h);
    return renamed;
}

bool commit_replacement(Replacement& r, std::uint16_t& code) {
    const HANDLE h = reinterpret_cast<HANDLE>(r.handle);
    const bool flushed = FlushFileBuffers(h);
    const DWORD flush_error = GetLastError();
    const bool closed = CloseHandle(h);
    r.handle = NO_HANDLE;
    // Closed before the rename: a checker may open the new file the moment
    // it takes the name, and this handle shares nothing.
    if (flushed && closed && rename_over(r.beside, r.name, code)) return true;
    if (!flushed) code = code_from_error(flush_error);
    if (flushed && !closed) code = last_error_code();
    DeleteFileW(WideName(r.beside).get());
    return false;
}

void abandon_replacement(Replacement& r) {
    if (r.handle != NO_HANDLE) CloseHandle(reinterpret_cast<HANDLE>(r.handle));
    r.handle = NO_HANDLE;
    DeleteFileW(WideName(r.beside).get());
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
