// The scanner's operations, called from a translation unit of their own: the
// fast paths are inline in textio/textfile.h, and only here are they built
// with the coverage that guides the fuzzer.
#pragma once

#include <cstdint>
#include <string>

#include "jury/traced_reads.h"
#include "textio/textfile.h"

namespace fuzz::calls {

std::int32_t read_signed(textio::TextFile& f);
std::uint32_t read_unsigned(textio::TextFile& f);
void skip_line(textio::TextFile& f);
bool at_end_of_data(textio::TextFile& f);
bool reads_only_zeros(textio::TextFile& f);
textio::LineOfThree read_line_of_three(textio::TextFile& f);
// One line reader reads line after line, by its scalar and its SSE2 step in
// turn where it has both, and every other time first tries to pass over the
// line (pass_usual, by the same step); TAKE gets CONTEXT with each line (all
// zero and PASSED set when it was passed over) and whether the reader then
// says that only zeros are left, and its no ends the reading (and the
// reader). Where there are block steps, some runs of lines go to them
// first, each line they pass over taken as passed (scanner_calls.cpp).
using TakeLine = bool (*)(const textio::LineOfThree& line, bool passed, bool only_zeros_left, void* context);
void read_lines_of_three(textio::TextFile& f, TakeLine take, void* context);
// The traced reads' in-place edge line, inline in jury/traced_reads.h.
bool plain_line(jury::TracedReader& reader, jury::EdgeLineSeen& line);
// Each block step against its plain twin (fast::LineByLine) on BYTES laid out
// as a buffer, from each line start of the first blocks, with a room and a
// bound from SEED; a difference is a failure.
void compare_block_steps(const std::string& bytes, unsigned seed);

}  // namespace fuzz::calls
