// The scanner's operations, called from a translation unit of their own: the
// fast paths are inline in textio/textfile.h, and only here are they built
// with the coverage that guides the fuzzer.
#pragma once

#include <cstdint>

#include "textio/textfile.h"

namespace fuzz::calls {

std::int32_t read_signed(textio::TextFile& f);
std::uint32_t read_unsigned(textio::TextFile& f);
void skip_line(textio::TextFile& f);
bool at_end_of_data(textio::TextFile& f);
bool reads_only_zeros(textio::TextFile& f);
textio::LineOfThree read_line_of_three(textio::TextFile& f);
// TAKE gets CONTEXT with every line that the run hands over.
using TakeLine = bool (*)(const textio::LineOfThree& line, void* context);
void read_plain_lines_of_three(textio::TextFile& f, TakeLine take, void* context);

}  // namespace fuzz::calls
