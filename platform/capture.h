// The capture build of the platform layer (compiled with MSTCHECK_CAPTURE),
// on which the adapters for other judging systems run the checker's own pass
// inside their process.
//
// platform_capture.cpp takes the place of the report side and the exit of
// platform.h: create_for_writing gives a handle that takes the report's
// bytes and drops them (the adapter asks the pass for its verdict), close
// of that handle does nothing, write_standard_output
// collects the diagnostic, command_argument gives the arguments the adapter
// set for the pass, and exit_process hands the pass's end to the adapter
// instead of ending the process. The contestant output may come as a handle
// the judge gave (standard input): file_exists and open_for_reading then
// answer for it, when asked by the name that the pass gave
// contestant_output_is. Every other handle and name goes on to the system's own functions,
// which the capture build keeps under the names system_* below. Nothing
// above this layer changes: the pass decides what it decides, and the
// adapter answers in its judge's convention.
//
// In an adapter the judge owns the files and runs one checker in each of its
// boxes, whose filters refuse what a judge's checker has no need of: the
// capture build opens the judged files with no lock and no probe of their
// file system, and one file may be judged under two roles (a judge that
// checks its own answer gives it as the contestant output too). It starts
// no thread.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// In platform_posix.cpp and platform_windows.cpp: the function NAME of
// platform.h, which the capture build keeps as system_NAME.
#if defined(MSTCHECK_CAPTURE)
#define MSTCHECK_SYSTEM(name) system_##name
#else
#define MSTCHECK_SYSTEM(name) name
#endif

namespace platform {

// True in the capture build: the judge owns the files (above).
#if defined(MSTCHECK_CAPTURE)
inline constexpr bool JUDGE_OWNS_FILES = true;
#else
inline constexpr bool JUDGE_OWNS_FILES = false;
#endif

// The system's functions of the same names in platform.h. The adapter reads
// its own command line, writes the judge's files and channels and ends the
// process through them.
bool system_command_argument(int i, char (&out)[NAME_MAX_BYTES + 1]);
// How many arguments there are after the program's name; only the capture
// build has it.
std::int32_t system_command_argument_count();
bool system_file_exists(const char* name);
Handle system_open_for_reading(const char* name, std::uint16_t& code);
bool system_write(Handle h, const unsigned char* from, std::int32_t size);
void system_close(Handle h);
void system_write_standard_output(const char* text, std::int32_t size);
[[noreturn]] void system_exit_process(std::int32_t status);

namespace capture {

// What a pass hands over where the plain checker would have ended with its
// exit status; a stop's diagnostic is the pass's own data (textio's Stop).
struct PassEnd {
    std::int32_t status;  // 0 after a verdict, 217 after a fatal stop
};

// Called once, in place of the exit; it must end the process (with
// system_exit_process). It may run inside a processor-fault handler, on the
// fault stack of 64 KiB: only the system calls behind this header are safe
// there.
using Finish = void (*)(const PassEnd& end);

// Before the pass: its command line (ARGUMENTS[0] is argument 1; a missing
// one is empty, each is cut to 255 bytes) and where its end goes. With
// OUTPUT, the pass reads the contestant output from that handle, whatever it
// is (a pipe, a file), and never opens the output's name: the name that the
// pass gave contestant_output_is.
void set_pass(const char* const* arguments, std::int32_t count, Finish finish, Handle output = NO_HANDLE);

// The adapter's own means beyond platform.h, in platform_capture_posix.cpp
// and platform_capture_windows.cpp.

Handle standard_input();
Handle standard_output();
// The standard streams, numbered as POSIX numbers their descriptors.
enum class StandardStream { input = 0, output = 1, error = 2 };
// Whether the process was started with STREAM: an open descriptor on POSIX,
// a valid handle on Windows.
bool standard_stream_open(StandardStream stream);
// Opens the judge's file NAME for writing as the judges' own libraries do:
// created, or cut to length 0 when it exists, following links; a device
// (/dev/stdout, NUL) is written as it is.
Handle open_judge_file(const char* name, std::uint16_t& code);
// True when both names lead to one existing file, by any path or link.
bool same_file(const char* a, const char* b);

}  // namespace capture
}  // namespace platform
