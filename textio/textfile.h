// Text files: the number scanner through which all three input files are
// read, and the report's writing side.
//
// Bytes, not characters. For reads and the line skip every byte 0..32 except
// 26 is a blank and 33..255 are token bytes; the end-of-data test passes over
// only 9, 10, 13 and 32. Byte 26 ends a file's data for good: nothing ever
// consumes it. A token is 1 to 255 token bytes; a longer run is cut, and the
// rest starts the next token. Tokens follow the integer syntax of number.h.
//
// No operation returns a status or stops the run. The first failure sets the
// sticky I/O error (runtime.h); while it is set every operation leaves every
// file untouched: a read yields 0, the end-of-data test answers true, open
// only binds, close does nothing. Codes: the system's by the code mapping of
// platform.h, and the scanner's own below.
//
// Reads:
//   read_signed, read_unsigned  skip blanks, convert one token. At the end of
//       the data: 0, no error. An invalid token: consumed, 0, code 106. The
//       position is left directly behind the token.
//   skip_line            the rest of the line and its line end (LF, CR, CR LF)
//   read_line_of_three   read_unsigned, read_unsigned, read_signed, skip_line
//   LineOfThreeReader    read_line_of_three line after line; or, for a line
//                        of the usual form ("A B W", short plain numbers),
//                        passes over it without making its numbers
//   at_end_of_data       only 9, 10, 13, 32 left before the end or a 26;
//                        consumes nothing
//   reads_only_zeros     every later read must yield 0
//   read_plain_numbers   the numbers that a loop of at_end_of_data and
//                        read_signed would read, while each is plain
// Reads run in place where the bytes are plain (fast_paths.h) and by the
// general rules otherwise; both give the same results.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "textio/runtime.h"
#include "textio/text_buffer.h"

namespace textio {

struct LineOfThree {
    std::uint32_t a;
    std::uint32_t b;
    std::int32_t c;
};

// True when NAME is an existing entry other than a directory.
bool file_exists(const char* name);

// Binds F to NAME and opens the regular file NAME, shared with other readers
// and with no writer.
void open_for_reading(TextFile& f, const char* name);
// The opens of FIRST and SECOND that follow take both from one version of
// their folder (platform::read_as_one_test).
void read_as_one_test(const char* first, const char* second);
void close(TextFile& f);

inline std::int32_t read_signed(TextFile& f);
inline std::uint32_t read_unsigned(TextFile& f);
inline void skip_line(TextFile& f);
inline LineOfThree read_line_of_three(TextFile& f);
bool at_end_of_data(TextFile& f);
inline bool reads_only_zeros(TextFile& f);
template <class Take>
inline void read_plain_numbers(TextFile& f, Take& take);

// The report side: create a new file (never opening one that stood under
// the name), collect bytes, and on close hand them to the system in one
// write (101 when it does not take them all).
void open_for_writing(TextFile& f, const char* name);
void write_bytes(TextFile& f, const char* bytes, std::int32_t size);
void write_line_end(TextFile& f);

// The general rules, for whatever the in-place reads leave to them: those of
// general_rules.h with the checker's trace, NoTrace.
std::int32_t read_signed_general(TextFile& f);
std::uint32_t read_unsigned_general(TextFile& f);
void skip_line_general(TextFile& f);
LineOfThree read_line_of_three_general(TextFile& f);
bool reads_only_zeros_general(TextFile& f);

}  // namespace textio

#include "textio/fast_paths.h"
