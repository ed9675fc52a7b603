// The capture build of the platform layer (compiled with MSTCHECK_CAPTURE),
// on which the adapters for other judging systems run the checker's own pass
// inside their process.
//
// platform_capture.cpp takes the place of the report side and the exit of
// platform.h: create_for_writing gives a handle to a buffer in memory, write
// appends to it, close of that handle does nothing, write_standard_output
// collects the diagnostic, command_argument gives the arguments the adapter
// set for the pass, and exit_process hands all of it to the adapter instead
// of ending the process. Every other handle goes on to the system's own
// functions, which the capture build keeps under the names system_* below.
// Nothing above this layer changes: the pass decides what it decides, and the
// adapter answers in its judge's convention.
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

// The system's functions of the same names in platform.h, as the plain
// checker has them. The adapter reads its own command line, writes the
// judge's files and channels and ends the process through them.
void system_command_argument(int i, char (&out)[256]);
Handle system_create_for_writing(const char* name, std::uint16_t& code);
bool system_write(Handle h, const unsigned char* from, std::int32_t size);
void system_close(Handle h);
void system_write_standard_output(const char* text, std::int32_t size);
[[noreturn]] void system_exit_process(std::int32_t status);

namespace capture {

// What a pass hands over where the plain checker would have written the
// report, standard output and its exit status.
struct PassEnd {
    bool report_created;          // create_for_writing was reached
    const unsigned char* report;  // the report's bytes, line end included
    std::int32_t report_size;
    const char* diagnostic;  // what went to standard output
    std::int32_t diagnostic_size;
    std::int32_t status;  // 0 after a verdict, 217 after a fatal stop
};

// Called once, in place of the exit; it must end the process (with
// system_exit_process). It may run inside a processor-fault handler, on the
// fault stack of 64 KiB: only the system calls behind this header are safe
// there.
using Finish = void (*)(const PassEnd& end);

// Before the pass: its command line (ARGUMENTS[0] is argument 1; a missing
// one is empty, each is cut to 255 bytes) and where its end goes.
void set_pass(const char* const* arguments, std::int32_t count, Finish finish);

// The adapter's own means beyond platform.h, in platform_capture_posix.cpp
// and platform_capture_windows.cpp.

// Standard input, for platform::read.
Handle standard_input();
// A name under which the pass can open the regular file that standard input
// is, cut to 255 bytes; false when there is none (a pipe, a device, a
// system without such names, or one where the pass's open may not stand
// beside the judge's own handle: Windows).
bool standard_input_name(char (&name)[256]);
// True when NAME is gone afterwards.
bool remove_file(const char* name);

}  // namespace capture
}  // namespace platform
