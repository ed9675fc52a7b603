// The only door to the operating system. Everything above this header is
// portable; each operating system has one implementation file beside it.
//
// Failures come back as I/O codes (0 = success) already put through the
// code mapping (the set below); any other failure is a non-zero code of its
// own.
//
// The adapters run the checker's pass on a second build of this layer
// (capture.h, platform_capture.cpp), which replaces command_argument (the
// adapter sets the pass's arguments), file_exists and open_for_reading (the
// contestant output may come as the judge's handle; the judge owns the
// files, so no lock and no probe of their file system), create_for_writing,
// write and close of the report (kept in memory), write_standard_output
// (the diagnostic kept) and exit_process (the pass's end handed to the
// adapter). The system's own functions stay there as system_NAME.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The I/O codes, one set for every layer: the system's failures as the code
// mapping gives them, then the scanner's and the report's own.
namespace io {
inline constexpr std::uint16_t FILE_NOT_FOUND = 2;
inline constexpr std::uint16_t PATH_NOT_FOUND = 3;
inline constexpr std::uint16_t TOO_MANY_OPEN_FILES = 4;
inline constexpr std::uint16_t NOT_ENOUGH_MEMORY = 8;
// Refused access, a file held elsewhere, or anything that is not a file
// this run may read or write.
inline constexpr std::uint16_t ACCESS_DENIED = 5;
inline constexpr std::uint16_t DISK_FULL = 101;
inline constexpr std::uint16_t NOT_OPEN = 103;
inline constexpr std::uint16_t NOT_FOR_INPUT = 104;
inline constexpr std::uint16_t NOT_FOR_OUTPUT = 105;
inline constexpr std::uint16_t INVALID_INPUT = 106;
// Device and medium failures, from a write-protected medium to a general
// failure, in the order of the Windows errors 19 .. 31.
inline constexpr std::uint16_t WRITE_PROTECTED = 150;
inline constexpr std::uint16_t GENERAL_FAILURE = 162;

// The system had no descriptor or no memory to spare: a failure of the
// judge's machine that says nothing of the file, so never a verdict on it.
constexpr bool is_shortage(std::uint16_t code) { return code == TOO_MANY_OPEN_FILES || code == NOT_ENOUGH_MEMORY; }
}  // namespace io

using Handle = std::intptr_t;
inline constexpr Handle NO_HANDLE = -1;

// A processor fault ends here: the error number it counts as (216 for an
// invalid memory access or a stack overflow, 200 for an arithmetic fault,
// 218 for an illegal instruction) and the faulting code address.
using FaultHandler = void (*)(std::uint16_t error_number, const void* origin);

// Where the process was started. Wine, when it cannot enter the working
// directory that its parent gave (one its user cannot list, a name too long
// for Windows), starts a Windows program in its fallback directory instead,
// the Windows directory or the system drive's root, and does not tell the
// program: every relative name would then name a file of that directory.
enum class StartDirectory { given, wine_fallback };

// Called once, first thing in main: keeps the command line, routes
// processor faults to ON_FAULT, and says where the process was started.
[[nodiscard]] StartDirectory start(int argc, char** argv, FaultHandler on_fault);

// The longest file name the checker takes, and the longest argument: a
// name cut there would name another file.
inline constexpr std::int32_t NAME_MAX_BYTES = 255;

// Argument I (1-based) of the command line (on Windows in the bytes told at
// program_arguments), cut to NAME_MAX_BYTES bytes and ended by a zero byte
// in OUT; an argument that is not there is empty. False when it was cut.
bool command_argument(int i, char (&out)[NAME_MAX_BYTES + 1]);

// What stands under a name, looked at without opening what it leads to: a
// named pipe may make an open wait for a writer that never comes, and an
// open may act on a device.
enum class Kind {
    missing,
    file,
    directory,
    pipe,
    device,
    socket,
    // A file that the kernel makes up as it is read (procfs, sysfs and their
    // kin): it can pass for a regular one and yet never end. Told by the
    // plain build only: the capture build probes no file system.
    made_up,
    // The system cannot tell (a folder on the path that may not be searched,
    // a loop of links, no memory to look with): CODE says why.
    unknown,
};
struct Look {
    bool link = false;          // a symbolic link (a reparse point) stands under the name
    Kind what = Kind::missing;  // what the name leads to, links followed
    std::uint16_t code = 0;     // for missing and unknown, the system's code
};
Look look(const char* name);

// NAME is the contestant output's, as the checker's pass names it: the
// capture build answers file_exists and open_for_reading for that name from
// the judge's handle, when the judge gave one (the adapter then names the
// output "standard input"). Nothing elsewhere.
void contestant_output_is(const char* name);

// True when NAME is an existing entry other than a directory, and when the
// system lacks the memory to tell: the open that follows meets the shortage.
bool file_exists(const char* name);

// Opens an existing regular file for reading, shared with other readers and
// with no writer; a file held by a writer, a file this run already holds
// (by any name), and anything that is not a regular file on a real file
// system (a directory, a device, a pipe, a socket, a file the kernel makes
// up) are refused with code 5. A step that fails for want of a descriptor
// or of memory gives its shortage code (io::is_shortage), whichever step.
Handle open_for_reading(const char* name, std::uint16_t& code);

// FIRST and SECOND, when they name files of one folder (the same folder
// part, or none), are one test's files: the opens of the two that follow
// take both from one version of the folder, which a jury tool may replace
// whole meanwhile (mstgen). The first is opened under the folder that its
// name reaches then; when the folder's name reaches another by the open of
// the second, the first is opened again from that one, under the same
// handle, before anything is read from it. On Linux only; elsewhere, and
// in the capture build, each is opened by its own name.
void read_as_one_test(const char* first, const char* second);

// Creates NAME anew for writing only and with no sharing: a file that
// stood under the name is removed first, never opened. A link, a second
// name, a directory, a pipe, a socket, a device, a read-only file or a
// held file under the name is refused with code 5 and left as it was, and
// so is a name that something takes between the removal and the create.
Handle create_for_writing(const char* name, std::uint16_t& code);

// A file of the jury's tools written whole beside its name and then put in
// its place by a rename: a checker that has the old file open keeps reading
// it whole, the next one opens the new one whole, and nothing is ever
// written through a link or into a file that stands under the name.
inline constexpr std::size_t REPLACEMENT_NAME_BYTES = 4096 + 32;
struct Replacement {
    Handle handle = NO_HANDLE;  // the new file, for write
    const char* name = nullptr;
    char beside[REPLACEMENT_NAME_BYTES] = {};  // the new file's own name
};

// Creates the new file beside NAME (NAME, a dot, a random hexadecimal
// number and ".new": replacement_name.h), exclusively and without following
// a link, drawing the number again when the name is taken; false with CODE
// when it cannot be (a name too long is code 3, a name taken at every draw
// code 5). NAME must stay as it is until the replacement is committed or
// abandoned.
bool begin_replacement(const char* name, Replacement& r, std::uint16_t& code);
// Flushes the new file to the disk and renames it over NAME; false with
// CODE, the new file removed and NAME left as it was, when a step fails.
// On Linux NAME's directory is flushed after the rename as well, so that the
// new name outlasts a power loss; a directory that cannot be flushed is no
// failure, since NAME holds the new file by then.
bool commit_replacement(Replacement& r, std::uint16_t& code);
// Removes the new file; NAME is left as it was.
void abandon_replacement(Replacement& r);
// Renames FROM over TO, a name beside it, as a commit does: on Windows a
// rename that a file held open under TO refuses is tried again for a few
// seconds, since a reader may let go, and where the system can, it replaces
// a file that readers hold with delete sharing (as the checker holds its
// inputs) and they read the old file to its end. False with CODE, both
// names left as they were.
bool rename_over(const char* from, const char* to, std::uint16_t& code);
// Gives the file under NAME a second name beside it, KEPT, drawn as a new
// file's is (replacement_name.h), so that it outlasts a rename over NAME
// and can be renamed back: a hard link (on Windows a copy where the file
// system has no links). On Windows the file must admit a rename over it
// first: a reader that holds it without delete sharing, which would refuse
// the rename, is waited for a few seconds and then refuses this. False with
// CODE, nothing made.
bool keep_beside(const char* name, char (&kept)[REPLACEMENT_NAME_BYTES], std::uint16_t& code);

// A test folder replaced whole: the two folders ONE and OTHER, beside each
// other, exchange their names at once, so that a reader sees either the
// one or the other under each name and never a mix of their files. Then
// the folder that holds them is flushed to the disk (best effort, as for a
// replacement). unsupported where the system or the file system cannot
// exchange two names (on Windows always); failed, with CODE, for any other
// refusal. Both names are left as they were unless it is done.
enum class Exchange { done, unsupported, failed };
Exchange exchange_folders(const char* one, const char* other, std::uint16_t& code);
// False where exchange_folders is never done: on Windows.
bool can_exchange_folders();

// Reads up to SIZE bytes; returns how many came, 0 at the end of the file.
// A failure returns 0 and sets CODE; a broken pipe is a plain end of file.
std::int32_t read(Handle h, unsigned char* to, std::int32_t size, std::uint16_t& code);

// True only when the system took all SIZE bytes.
bool write(Handle h, const unsigned char* from, std::int32_t size);

void close(Handle h);

// The current file offset; false when it cannot be taken.
bool tell(Handle h, std::int64_t& offset);
bool seek(Handle h, std::int64_t offset);

// SIZE bytes of fresh zeroed memory, kept until the process ends or given
// back with release_block_memory; null when the system cannot give them (an
// address-space limit).
void* zeroed_memory(std::size_t size);

// The huge page of x86-64 and arm64: the smallest table worth one.
inline constexpr std::size_t HUGE_PAGE_BYTES = std::size_t{2} << 20;

// SIZE bytes of fresh zeroed memory, SIZE a multiple of HUGE_PAGE_BYTES, for
// a block that its owner writes front to back and gives back whole with
// release_block_memory, or keeps until the process ends. Where the system
// has huge pages the block starts at a huge-page boundary and is asked for
// them: one fault for each 2 MiB instead of 512. The capture build takes
// plain pages, by mmap alone: the calls that place and ask for huge pages
// are ones a judge's sandbox may refuse. Null when the system cannot give
// the bytes.
void* block_memory(std::size_t size);
void release_block_memory(void* block, std::size_t size);

// Best effort: if standard output cannot take the bytes they are lost.
void write_standard_output(const char* text, std::int32_t size);
// The same for standard error, which the checker never writes; the
// adapters' judges read it.
void write_standard_error(const char* text, std::int32_t size);

[[noreturn]] void exit_process(std::int32_t status);

// A code address as the diagnostic prints it: 32 bits, the same on every
// run of the same binary.
std::uint32_t code_position(const void* address);

}  // namespace platform
