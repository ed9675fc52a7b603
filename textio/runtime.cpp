/*
 * Gives the reading and judging code its command-line arguments, its table memory and its ways to
 * end a run. A fatal stop captures return addresses in its own frame, lets a pending I/O error
 * take its place, builds the message in a Line and passes it to write_diagnostic, which records it
 * in the shared stop, prints it and calls halt. The shared io_error is set by the file operations
 * and cleared by take_io_error. When in_process_pass is set, arguments come from it, the lines are
 * kept but not printed, and halt hands the status to its finish. start has to run before the rest,
 * since it installs the processor fault handler and then takes the test switches.
 */
#include "textio/runtime.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace textio {

std::uint16_t io_error = 0;

std::uint16_t take_io_error() {
    // Opening, writing and closing do nothing while a code is pending, so clearing it here is also
    // what lets them work again.
    const std::uint16_t code = io_error;
    io_error = 0;
    return code;
}

// A table of a huge page and more is a block, which huge pages can back;
// a smaller one takes no more address space than it needs.
std::size_t table_bytes(std::size_t size) {
    // Sizes within one huge page of SIZE_MAX come back unrounded, because the addition below would
    // wrap to a small number. With huge pages of 2 MiB, 3 MiB becomes 4 MiB and exactly 2 MiB
    // stays as it is.
    if (size < platform::HUGE_PAGE_BYTES || size > SIZE_MAX - platform::HUGE_PAGE_BYTES) return size;
    return (size + platform::HUGE_PAGE_BYTES - 1) / platform::HUGE_PAGE_BYTES * platform::HUGE_PAGE_BYTES;
}

void* take_table(std::size_t size) {
    if (size < platform::HUGE_PAGE_BYTES) return platform::zeroed_memory(size);
    // A size too large to round up gives null, the same answer as a refusal by the system, so the
    // caller has one failure to test for.
    return size <= SIZE_MAX - platform::HUGE_PAGE_BYTES ? platform::block_memory(table_bytes(size)) : nullptr;
}

// The length is worked out again from SIZE and stored nowhere, so SIZE must be the number that was
// given to take_table.
void give_back_table(void* table, std::size_t size) { platform::release_block_memory(table, table_bytes(size)); }

InProcessPass* in_process_pass = nullptr;

namespace {

// Argument I of the pass run in process, cut as the command line's is.
bool pass_argument(const InProcessPass& pass, int i, char (&out)[ARGUMENT_MAX_BYTES + 1]) {
    // An index outside 1 to count reads as an empty string, which is copied whole and so returns
    // true, not as a cut.
    const char* from = i >= 1 && i <= pass.count ? pass.arguments[i - 1] : "";
    std::int32_t n = 0;
    while (from[n] != '\0' && n < ARGUMENT_MAX_BYTES) {
        out[n] = from[n];
        ++n;
    }
    out[n] = '\0';
    // The loop ends at the terminator or at the limit, and the byte it stopped on tells which. An
    // argument of exactly 255 bytes is whole; one of 256 keeps its first 255 and gives false.
    return from[n] == '\0';
}

}  // namespace

bool command_argument(int i, char (&out)[ARGUMENT_MAX_BYTES + 1]) {
    if (in_process_pass != nullptr) [[unlikely]]
        return pass_argument(*in_process_pass, i, out);
    return platform::command_argument(i, out);
}

namespace {

constexpr std::uint16_t RANGE_ERROR = 201;
constexpr std::uint16_t OVERFLOW_ERROR = 215;
constexpr std::uint16_t OUT_OF_MEMORY_ERROR = 203;
constexpr std::int32_t LINE_MAX_BYTES = STOP_LINE_MAX_BYTES;
constexpr char OUT_OF_MEMORY_TEXT[] = "Out of memory";

// One row of the lookup in describe, which takes the first row whose number matches. The strings
// are literals, so a kind taken from here can be kept in the stop without a copy.
struct ErrorKind {
    std::uint16_t number;
    const char* kind;
    const char* message;
};

// Error numbers the checker's own checks and file failures produce, then the
// ones that can only arrive as an operating-system code passed through.
constexpr ErrorKind ERROR_TABLE[] = {
    {RANGE_ERROR, RANGE_KIND, "Range check error"},
    {OVERFLOW_ERROR, OVERFLOW_KIND, "Arithmetic overflow"},
    {platform::io::FILE_NOT_FOUND, IN_OUT_KIND, "File not found"},
    {platform::io::PATH_NOT_FOUND, IN_OUT_KIND, "Invalid filename"},
    {platform::io::TOO_MANY_OPEN_FILES, IN_OUT_KIND, "Too many open files"},
    {platform::io::NOT_ENOUGH_MEMORY, OUT_OF_MEMORY_KIND, OUT_OF_MEMORY_TEXT},
    {platform::io::ACCESS_DENIED, IN_OUT_KIND, "Access denied"},
    {6, IN_OUT_KIND, "Invalid file handle"},
    {15, IN_OUT_KIND, "Invalid drive specified"},
    {100, IN_OUT_KIND, "Read past end of file"},
    {platform::io::DISK_FULL, IN_OUT_KIND, "Disk Full"},
    {102, IN_OUT_KIND, "File not assigned"},
    {platform::io::NOT_OPEN, IN_OUT_KIND, "File not open"},
    {platform::io::NOT_FOR_INPUT, IN_OUT_KIND, "File not open for input"},
    {platform::io::NOT_FOR_OUTPUT, IN_OUT_KIND, "File not open for output"},
    {platform::io::INVALID_INPUT, IN_OUT_KIND, "Invalid input"},

    {1, OUT_OF_MEMORY_KIND, OUT_OF_MEMORY_TEXT},
    {OUT_OF_MEMORY_ERROR, OUT_OF_MEMORY_KIND, OUT_OF_MEMORY_TEXT},
    {204, "EInvalidPointer", "Invalid pointer operation"},
    {200, "EDivByZero", "Division by zero"},
    {205, "EOverflow", "Floating point overflow"},
    {206, "EOverflow", "Floating point underflow"},
    {207, "EInvalidOp", "Invalid floating point operation"},
    {211, "EAbstractError", "Abstract method called"},
    {212, "EExternalException", "External exception %x"},
    {214, "EBusError", "Bus error or misaligned data access"},
    {216, "EAccessViolation", "Access violation"},
    {217, "EControlC", "Control-C hit"},
    {218, "EPrivilege", "Privileged instruction"},
    {219, "EInvalidCast", "Invalid type cast"},
    {220, "EVariantError", "Invalid variant type cast"},
    {221, "EVariantError", "Invalid variant operation"},
    {222, "EVariantError", "No variant method call dispatch"},
    {223, "EVariantError", "Variant array cannot be created"},
    {224, "EVariantError", "Variant doesn't contain an array"},
    {225, "EVariantError", "Variant array bounds error"},
    {227, "EAssertionFailed", "Assertion failed"},
    {228, "EIntfCastError", "Interface not supported"},
    {229, "ESafecallException", "Exception in safecall method"},
    {231, "EConvertError", "iconv error"},
    {232, "ENoThreadSupport", "Threads not supported. Recompile program with thread driver."},
    {233, "ENoWideStringSupport", "SIGQUIT signal received."},
    {234, "ENoWideStringSupport", "Widestring manager not available. Recompile program with appropriate manager."},
};

// A line of the diagnostic in a fixed buffer, so that a stop for lack of memory needs no
// allocation here. Text past 512 bytes is dropped without notice.
class Line {
public:
    void text(const char* s, std::int32_t n) {
        for (std::int32_t i = 0; i < n && size_ < LINE_MAX_BYTES; ++i) bytes_[size_++] = s[i];
    }
    void text(const char* s) {
        while (*s != '\0' && size_ < LINE_MAX_BYTES) bytes_[size_++] = *s++;
    }
    void hex(std::uint32_t v) {
        static constexpr char DIGITS[] = "0123456789ABCDEF";
        char h[8];
        // Filled from the right, lowest four bits first, so the result has eight digits with
        // leading zeros: 0x1A gives 0000001A.
        for (int i = 7; i >= 0; --i, v >>= 4) h[i] = DIGITS[v & 15];
        text(h, 8);
    }
    // At least three digits: 7 is 007.
    void padded_decimal(std::uint32_t v) {
        // Ten digits hold the largest value, 4294967295. They are produced lowest first and then
        // appended from the back: 217 is stored as 7, 1, 2.
        char d[10];
        std::int32_t n = 0;
        do d[n++] = static_cast<char>('0' + v % 10);
        while ((v /= 10) != 0 || n < 3);
        while (n > 0) text(&d[--n], 1);
    }
    const char* bytes() const { return bytes_; }
    std::int32_t size() const { return size_; }
    // Hands the line and its CR LF to standard output at once.
    void send() {
        // No bounds test is needed: text stops at 512 bytes and the buffer has two more for this
        // pair.
        bytes_[size_++] = '\r';
        bytes_[size_++] = '\n';
        // A pass inside another program has the lines from the stop.
        if (in_process_pass == nullptr) platform::write_standard_output(bytes_, size_);
        // Emptying the line lets write_diagnostic build each of its lines in the same object.
        size_ = 0;
    }

private:
    char bytes_[LINE_MAX_BYTES + 2];
    std::int32_t size_ = 0;
};

struct Positions {
    const void* origin;
    const void* call;  // the one enclosing call, when there is one
    std::int32_t call_count;
};

// Must not be inlined: the address wanted is the one inside the function that calls it, and
// inlined it would give that function's own return address.
[[gnu::noinline]] const void* here() { return __builtin_return_address(0); }

void describe(std::uint16_t number, const char*& kind, Line& message) {
    for (const ErrorKind& e : ERROR_TABLE) {
        if (e.number == number) {
            kind = e.kind;
            message.text(e.message);
            return;
        }
    }
    // The number goes into the text, since the kind alone no longer tells which error it was: 999
    // ends the message with 999.
    kind = UNKNOWN_KIND;
    message.text("Unknown Run-Time error : ");
    message.padded_decimal(number);
}

// Static, so the kept lines outlive the stack of the pass that stopped, which finish may abandon.
Stop stop = {};

// The line sent, and kept in the stop as well.
void send_kept(Line& line) {
    // The copy has to come before the send, which adds CR LF and empties the line.
    if (stop.line_count < STOP_LINES_MAX) {
        StopLine& kept = stop.lines[stop.line_count++];
        std::memcpy(kept.bytes, line.bytes(), static_cast<std::size_t>(line.size()));
        kept.size = line.size();
    }
    line.send();
}

[[noreturn]] void write_diagnostic(const char* kind, std::uint16_t number, const Line& message, const Positions& at) {
    stop.kind = kind;
    stop.number = number;
    // A process that runs several passes can stop more than once; the count starts again so that
    // the lines describe the latest stop.
    stop.line_count = 0;
    Line line;
    line.text("An unhandled exception occurred at $");
    line.hex(platform::code_position(at.origin));
    line.text(" :");
    send_kept(line);
    line.text(kind);
    line.text(" : ");
    line.text(message.bytes(), message.size());
    send_kept(line);
    line.text("  $");
    line.hex(platform::code_position(at.origin));
    send_kept(line);
    if (at.call_count == 1) {
        line.text("  $");
        line.hex(platform::code_position(at.call));
        send_kept(line);
    }
    // The closing empty line goes out directly, not through send_kept, so it does not appear among
    // the kept lines.
    line.send();
    halt(FATAL_STATUS);
}

// An I/O error left pending (a malformed jury number that the graph reader
// never takes) is what went wrong first, so it is reported in place of the
// error in hand. The origin then lies in the stop; the one call line names
// where the dropped error arose.
void report_pending_first(const Positions& dropped) {
    if (io_error == 0) return;
    // Taken before anything is written, so the code is no longer pending when the run ends. With
    // 106 pending, a range error is reported as 106, not 201.
    const std::uint16_t code = take_io_error();
    const char* kind = nullptr;
    Line message;
    describe(code, kind, message);
    write_diagnostic(kind, code, message, {here(), dropped.origin, 1});
}

[[noreturn]] void stop_with_number(std::uint16_t number, const Positions& at) {
    report_pending_first(at);
    const char* kind = nullptr;
    Line message;
    describe(number, kind, message);
    write_diagnostic(kind, number, message, at);
}

}  // namespace

// The kind doubles as the flag: it is null until write_diagnostic sets it.
const Stop* stop_given() { return stop.kind != nullptr ? &stop : nullptr; }

// Kept out of line so that the return address is the place of the failing check. It has to be read
// here, since in a helper it would point back into this function.
[[gnu::noinline]] void stop_range() { stop_with_number(RANGE_ERROR, {__builtin_return_address(0), nullptr, 0}); }

[[gnu::noinline]] void stop_overflow() { stop_with_number(OVERFLOW_ERROR, {__builtin_return_address(0), nullptr, 0}); }

[[gnu::noinline]] void stop_out_of_memory() {
    stop_with_number(OUT_OF_MEMORY_ERROR, {__builtin_return_address(0), nullptr, 0});
}

[[gnu::noinline]] void stop_conversion(const char* text, std::int32_t size, const void* caller) {
    // Two positions are shown: the code that called this stop, then CALLER, which that code passed
    // on from its own frame.
    const Positions at{__builtin_return_address(0), caller, 1};
    report_pending_first(at);
    Line message;
    message.text("\"");
    message.text(text, size);
    message.text("\" is an invalid integer");
    write_diagnostic(CONVERSION_KIND, 0, message, at);
}

[[gnu::noinline]] void stop_judging(const char* kind, const char* text, std::int32_t size, const void* caller) {
    const Positions at{__builtin_return_address(0), caller, 1};
    report_pending_first(at);
    Line message;
    message.text(text, size);
    write_diagnostic(kind, 0, message, at);
}

[[gnu::noinline]] void stop_long_name(std::int32_t argument, const void* caller) {
    const Positions at{__builtin_return_address(0), caller, 1};
    report_pending_first(at);
    const char* kind = nullptr;
    Line message;
    // Supplies the kind and the start of the message, to which the argument is added: "Invalid
    // filename: argument 2 is longer than 255 bytes".
    describe(platform::io::PATH_NOT_FOUND, kind, message);
    // The file names are arguments 2 to 4.
    const char digit = static_cast<char>('0' + argument % 10);
    message.text(": argument ");
    message.text(&digit, 1);
    message.text(" is longer than ");
    message.padded_decimal(platform::NAME_MAX_BYTES);
    message.text(" bytes");
    write_diagnostic(kind, platform::io::PATH_NOT_FOUND, message, at);
}

[[gnu::noinline]] void io_check(const void* caller) {
    if (io_error == 0) return;
    // The code is cleared first; otherwise stop_with_number would find it still pending and report
    // it as an earlier error, with this function as its origin.
    const std::uint16_t code = take_io_error();
    stop_with_number(code, {__builtin_return_address(0), caller, 1});
}

namespace {

// Handed to platform::start as the fault handler. The position comes from the fault itself, as no
// call led here from the failing code.
[[noreturn]] void stop_processor_fault(std::uint16_t error_number, const void* origin) {
    stop_with_number(error_number, {origin, nullptr, 0});
}

// Nothing is open yet and nothing pending: under wine in its fallback
// directory every relative name would be another file, the report too.
[[noreturn, gnu::noinline]] void stop_wine_fallback(const void* caller) {
    Line message;
    message.text(
        "Wrong working directory: wine started the checker in its fallback directory, not in the run directory, "
        "which it could not enter");
    write_diagnostic(IN_OUT_KIND, platform::io::PATH_NOT_FOUND, message, {__builtin_return_address(0), caller, 1});
}

}  // namespace

fast::Step fast::step_limit = fast::Step::avx2;
bool table_pass_asked = false;

namespace {

bool test_switch_is(const char* name, const char* value) {
    const char* const text = std::getenv(name);
    return text != nullptr && std::strcmp(text, value) == 0;
}

}  // namespace

void take_test_switches() {
    // Scalar is tested first, so MSTCHECK_SCALAR_STEP=1 wins over MSTCHECK_STEP=sse2. An unset or
    // unknown value ends in avx2, and because each branch assigns, a repeated call leaves nothing
    // from the previous one.
    if (test_switch_is("MSTCHECK_STEP", "scalar") || test_switch_is("MSTCHECK_SCALAR_STEP", "1"))
        fast::step_limit = fast::Step::scalar;
    else if (test_switch_is("MSTCHECK_STEP", "sse2"))
        fast::step_limit = fast::Step::sse2;
    else
        fast::step_limit = fast::Step::avx2;
    table_pass_asked = test_switch_is("MSTCHECK_TABLE_PASS", "1");
}

[[gnu::noinline]] void start(int argc, char** argv) {
    if (platform::start(argc, argv, stop_processor_fault) == platform::StartDirectory::wine_fallback)
        stop_wine_fallback(__builtin_return_address(0));
    take_test_switches();
}

#ifdef MSTCHECK_FUZZ_HOOKS
// Set only by the in-process fuzz harness, which must leave by longjmp: the
// run's state is then reset by the harness, not by the end of a process.
void (*halt_hook)(std::int32_t status) = nullptr;
#endif

void halt(std::int32_t status) {
#ifdef MSTCHECK_FUZZ_HOOKS
    if (halt_hook != nullptr) halt_hook(status);
#endif
    // If finish did return, the next line would end the whole host program.
    if (in_process_pass != nullptr) in_process_pass->finish(status);
    platform::exit_process(status);
}

}  // namespace textio
