// The report side, the arguments, the contestant output given as a handle
// and the exit of platform.h in the capture build (capture.h): the pass's
// report is taken and dropped (the adapter takes the verdict from the pass
// itself), its diagnostic goes into memory, and its exit to the adapter. No
// operating-system header: every handle but the report's goes on to the
// system's own functions.
#include "platform/capture.h"

namespace platform {
namespace {

// No file handle of either system has this value, nor has NO_HANDLE.
constexpr Handle REPORT_HANDLE = -2;
// Five lines of at most 514 bytes each.
constexpr std::int32_t DIAGNOSTIC_MAX_BYTES = 4096;
constexpr std::int32_t PASS_ARGUMENTS_MAX = 4;

const char* pass_arguments[PASS_ARGUMENTS_MAX] = {};
std::int32_t pass_argument_count = 0;
capture::Finish finish = nullptr;

// The contestant output's handle, when the judge gave one, and the name
// under which the pass asks for the output.
Handle output_handle = NO_HANDLE;
char output_name[NAME_MAX_BYTES + 1] = {};

bool same_name(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

bool is_output(const char* name) { return output_handle != NO_HANDLE && same_name(name, output_name); }

char diagnostic[DIAGNOSTIC_MAX_BYTES];
std::int32_t diagnostic_size = 0;

}  // namespace

void capture::set_pass(const char* const* arguments, std::int32_t count, Finish on_end, Handle output) {
    pass_argument_count = count < PASS_ARGUMENTS_MAX ? count : PASS_ARGUMENTS_MAX;
    for (std::int32_t i = 0; i < pass_argument_count; ++i) pass_arguments[i] = arguments[i];
    finish = on_end;
    output_handle = output;
}

void contestant_output_is(const char* name) {
    std::int32_t n = 0;
    for (; n < NAME_MAX_BYTES && name[n] != '\0'; ++n) output_name[n] = name[n];
    output_name[n] = '\0';
}

bool file_exists(const char* name) { return is_output(name) || system_file_exists(name); }

Handle open_for_reading(const char* name, std::uint16_t& code) {
    return is_output(name) ? output_handle : system_open_for_reading(name, code);
}

bool command_argument(int i, char (&out)[NAME_MAX_BYTES + 1]) {
    const char* text = i >= 1 && i <= pass_argument_count ? pass_arguments[i - 1] : "";
    std::int32_t n = 0;
    for (; n < NAME_MAX_BYTES && text[n] != '\0'; ++n) out[n] = text[n];
    out[n] = '\0';
    return text[n] == '\0';
}

// The pass creates nothing but its report.
Handle create_for_writing(const char*, std::uint16_t&) { return REPORT_HANDLE; }

bool write(Handle h, const unsigned char* from, std::int32_t size) {
    return h == REPORT_HANDLE || system_write(h, from, size);
}

void close(Handle h) {
    if (h != REPORT_HANDLE) system_close(h);
}

void write_standard_output(const char* text, std::int32_t size) {
    for (std::int32_t i = 0; i < size && diagnostic_size < DIAGNOSTIC_MAX_BYTES; ++i)
        diagnostic[diagnostic_size++] = text[i];
}

[[noreturn]] void exit_process(std::int32_t status) {
    if (finish != nullptr) {
        const capture::Finish once = finish;
        finish = nullptr;
        once({status});
    }
    // An end before any pass (a fault in the adapter itself) goes out as the
    // plain checker's would.
    system_write_standard_output(diagnostic, diagnostic_size);
    system_exit_process(status);
}

}  // namespace platform
