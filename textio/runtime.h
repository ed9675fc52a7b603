// The run-time services below the scanner: the process start, the sticky
// I/O error, memory for a table, and the two ways a run ends. halt ends it
// with a status; the fatal stops end it without a verdict: the diagnostic on
// standard output, then status 217.
//
// Diagnostic, every line ended by CR LF:
//   An unhandled exception occurred at $XXXXXXXX :
//   KIND : MESSAGE
//     $XXXXXXXX            the failing check
//     $XXXXXXXX            one line per enclosing call (0 to 16)
//   (empty line)
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace textio {

inline constexpr std::int32_t FATAL_STATUS = 217;
inline constexpr std::int32_t ARGUMENT_MAX_BYTES = platform::NAME_MAX_BYTES;

// First thing in main: keeps the command line, turns processor faults into
// the fatal diagnostic, and takes the test switches. A process that wine
// started in its fallback directory (platform.h) ends here in the fatal
// stop EInOutError, before it opens or creates anything.
void start(int argc, char** argv);
// For the tests and the benchmark only, never for judging: the switches a
// run takes from its environment, all of them here. MSTCHECK_STEP=scalar|
// sse2|avx2 (MSTCHECK_SCALAR_STEP=1 is scalar), the highest implementation
// of the steps it may take (fast_paths.h); MSTCHECK_TABLE_PASS=1, the
// checker's table pass taken where its streaming pass would be
// (checker/graph.h). The jury tool, which has no start of textio's, and a
// harness that changes them between passes take them themselves.
void take_test_switches();
// Set by MSTCHECK_TABLE_PASS=1.
extern bool table_pass_asked;

namespace fast {
// The implementations of the steps (fast_paths.h), each one's own code
// beside the others, in the order of what they ask of the processor: the scalar steps, line by
// line; SSE2 (every x86-64 processor, an x86 one by CPUID), which checks
// the usual lines a block at a time too; AVX2 with BMI2 (by CPUID, on
// x86-64 alone), which classes a block's bytes twice as fast.
enum class Step : std::uint8_t { scalar, sse2, avx2 };

// For the tests only, never for judging: the highest implementation a run
// may take, so that each lower one, which a processor without the higher
// ones runs, meets every table of the suite in the release build too. Set
// at the start of a run from the environment (take_test_switches): MSTCHECK_STEP=
// scalar, sse2 or avx2, or MSTCHECK_SCALAR_STEP=1, the same as scalar;
// without them, avx2. A processor that lacks the implementation named gets
// the highest it has; the results are the same by construction.
extern Step step_limit;
}  // namespace fast

// Argument I (1-based), cut to 255 bytes; an argument that is not there is
// empty. False when it was cut.
bool command_argument(int i, char (&out)[ARGUMENT_MAX_BYTES + 1]);

// One failure code for the whole process, 0 when none: set by the first
// file operation that fails, and kept until it is taken.
extern std::uint16_t io_error;

// Returns the sticky I/O error and clears it.
std::uint16_t take_io_error();

// SIZE bytes of zeroed memory for a table that the caller is about to write
// front to back, kept until the process ends; null when the system cannot
// give them. A table of 2 MiB and more is backed by huge pages where the
// system has them; every page is taken as the writes reach it.
void* take_table(std::size_t size);
// The memory that take_table takes for SIZE bytes: more for a block, whose
// size is a whole number of huge pages.
std::size_t table_bytes(std::size_t size);
// Gives back what take_table took for SIZE bytes: for a harness that runs
// many passes in one process.
void give_back_table(void* table, std::size_t size);

// The kinds of the stops that the checker's own checks and its files make,
// as line 2 of the diagnostic names them; each processor fault has a kind of
// its own.
inline constexpr char RANGE_KIND[] = "ERangeError";
inline constexpr char OVERFLOW_KIND[] = "EIntOverflow";
inline constexpr char IN_OUT_KIND[] = "EInOutError";
inline constexpr char OUT_OF_MEMORY_KIND[] = "EOutOfMemory";
inline constexpr char CONVERSION_KIND[] = "EConvertError";
// An error number with no kind of its own: a system's failure code passed
// through, such as EIO's.
inline constexpr char UNKNOWN_KIND[] = "Exception";

// The fatal stop that the run ended in, for an adapter that tells a jury
// what it means: its kind and its error number (an I/O code of platform.h
// for IN_OUT_KIND, and for OUT_OF_MEMORY_KIND when a file's open lacked
// memory; 0 for a conversion, which has none), and the lines of its
// diagnostic as they were written, without their CR LF: where the stop was
// made, the kind and the message, then the stack lines. Null before a stop.
inline constexpr std::int32_t STOP_LINES_MAX = 4;
inline constexpr std::int32_t STOP_LINE_MAX_BYTES = 512;
struct StopLine {
    char bytes[STOP_LINE_MAX_BYTES];
    std::int32_t size;
};
struct Stop {
    const char* kind;
    std::uint16_t number;
    StopLine lines[STOP_LINES_MAX];
    std::int32_t line_count;
};
const Stop* stop_given();

// A value that does not fit where it goes, or an index outside its table.
[[noreturn]] void stop_range();
// A signed 32-bit sum or difference, or an unsigned 64-bit sum, that does
// not fit.
[[noreturn]] void stop_overflow();
// The memory for a table cannot be had.
[[noreturn]] void stop_out_of_memory();
// TEXT (SIZE bytes) is not an integer. CALLER is the return position of the
// conversion that failed, in the code that called it.
[[noreturn]] void stop_conversion(const char* text, std::int32_t size, const void* caller);
// Argument ARGUMENT, a file name, is longer than 255 bytes: cut, it would
// name another file. CALLER is the return position of the enclosing call.
[[noreturn]] void stop_long_name(std::int32_t argument, const void* caller);
// A stop that the judging itself decides on, of kind KIND (which the
// caller names), with TEXT (SIZE bytes, one line of ASCII) as its message.
// CALLER is the return position of the enclosing call.
[[noreturn]] void stop_judging(const char* kind, const char* text, std::int32_t size, const void* caller);
// Turns a pending I/O error into a fatal stop. CALLER is the return position
// of the enclosing call, in the code that called it.
void io_check(const void* caller);

[[noreturn]] void halt(std::int32_t status);

// A pass of the checker run inside another program: mstjury explain, which
// gives exactly the checker's verdict by running its pass. The pass takes
// its arguments from ARGUMENTS (ARGUMENTS[0] is argument 1), writes no
// diagnostic (a stop's lines stay in stop_given()) and no report (the
// verdict stays in the checker's state), takes the table pass, so that
// the whole task stays in memory for the caller. Its end goes to FINISH in
// place of the process's end; FINISH must not return.
struct InProcessPass {
    const char* const* arguments;
    std::int32_t count;
    void (*finish)(std::int32_t status);
};
// Null in every run of the checker itself.
extern InProcessPass* in_process_pass;

}  // namespace textio
