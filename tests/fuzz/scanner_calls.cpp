#include "scanner_calls.h"

namespace fuzz::calls {

std::int32_t read_signed(textio::TextFile& f) { return textio::read_signed(f); }
std::uint32_t read_unsigned(textio::TextFile& f) { return textio::read_unsigned(f); }
void skip_line(textio::TextFile& f) { textio::skip_line(f); }
bool at_end_of_data(textio::TextFile& f) { return textio::at_end_of_data(f); }
bool reads_only_zeros(textio::TextFile& f) { return textio::reads_only_zeros(f); }
textio::LineOfThree read_line_of_three(textio::TextFile& f) { return textio::read_line_of_three(f); }
// The lines by the reader's two steps in turn where there is an SSE2 step:
// the scalar one for the first line, the SSE2 one for the second, and so on;
// lines 3 and 4 of each four are passed over where they can be.
void read_lines_of_three(textio::TextFile& f, TakeLine take, void* context) {
    textio::LineOfThreeReader reader(f);
    for (unsigned way = 0;; way = (way + 1) % 4) {
        const bool sse2 = way % 2 == 1;
        bool passed = false;
        textio::LineOfThree line{};
#if MSTCHECK_SSE2_LINES
        if (way >= 2) passed = sse2 ? reader.pass_usual_sse2() : reader.pass_usual();
        if (!passed) line = sse2 ? reader.next_sse2() : reader.next();
#else
        if (way >= 2) passed = reader.pass_usual();
        if (!passed) line = reader.next();
        (void)sse2;
#endif
        if (!take(line, passed, reader.only_zeros_left(), context)) return;
    }
}

bool plain_line(jury::TracedReader& reader, jury::EdgeLineSeen& line) { return reader.plain_line(line); }

}  // namespace fuzz::calls
