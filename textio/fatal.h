// The two ways a run ends. halt ends it with a status; the fatal stops end
// it without a verdict: the diagnostic on standard output, then status 217.
//
// Diagnostic, every line ended by CR LF:
//   An unhandled exception occurred at $XXXXXXXX :
//   KIND : MESSAGE
//     $XXXXXXXX            the failing check
//     $XXXXXXXX            one line per enclosing call (0 to 16)
//   (empty line)
#pragma once

#include <cstdint>

namespace textio {

inline constexpr std::int32_t FATAL_STATUS = 217;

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
// Turns a pending I/O error into a fatal stop. CALLER is the return position
// of the enclosing call, in the code that called it.
void io_check(const void* caller);

// A processor fault (see platform::FaultHandler).
[[noreturn]] void stop_processor_fault(std::uint16_t error_number, const void* origin);

[[noreturn]] void halt(std::int32_t status);

}  // namespace textio
