// What a reading passes over, told to a trace as it goes. The scanner's
// operations are written once and take a trace: the checker's, NoTrace,
// keeps nothing; a tool that reports where each number stood passes its own
// (the jury's traced reads), and reads by the very same rules.
//
// A trace is a small value, passed by copy; what it keeps, it keeps behind
// pointers. Every pointer that a hook gets points into the file's buffer
// and is told before those bytes are consumed, so that the trace can take
// their place in the file from the buffer's offset; the bytes of a token are
// the token's own copy. The hooks:
//
//   blank(at)               a blank that a read passes over before its token
//   data_end(at, end_mark)  a read met no token: the data ended at AT, at a
//                           byte 26 or at the end of the file
//   token_start(at)         a read's token begins at AT
//   token(bytes, size, cut) the token's SIZE bytes; CUT: 255 bytes, and token
//                           bytes go on, which start the next token
//   invalid_token()         the token is no number of the read's type; the
//                           read yields 0 either way. It is the trace that
//                           says what becomes of it: the checker's sets the
//                           sticky error 106
//   line_text(from, to)     bytes that the line skip, or the in-place edge
//                           line behind its last number, passes over up to
//                           the line end, no line end among them
//   line_end()              the line skip stands at its line end (LF, CR or
//                           CR LF), which it consumes next
//   in_place_start(from, to), in_place_gap(from, to)
//                           the blanks that the in-place edge line passes
//                           over before its first number and between two
//                           numbers (the gap starts at the byte that ended
//                           the number). False refuses the line, which then
//                           goes to the general reads: a trace refuses what
//                           it could not tell in place. The SSE2 step asks
//                           neither: it takes only lines with no blank before
//                           the first number and one space in each gap, which
//                           every trace must take.
// The in-place edge line commits nothing and may still refuse a line after
// its hooks were told: what they kept counts only once the line is taken.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "textio/runtime.h"

namespace textio {

// Every hook is inlined at once: left to the inliner's later choice, even a
// hook that does nothing changes how it weighs the edge reader's loops, and
// the checker's code would no longer be the code written without a trace.
struct NoTrace {
    [[gnu::always_inline]] void blank(const unsigned char*) const {}
    [[gnu::always_inline]] void data_end(const unsigned char*, bool) const {}
    [[gnu::always_inline]] void token_start(const unsigned char*) const {}
    [[gnu::always_inline]] void token(const unsigned char*, std::int32_t, bool) const {}
    [[gnu::always_inline]] void invalid_token() const { io_error = platform::io::INVALID_INPUT; }
    [[gnu::always_inline]] void line_text(const unsigned char*, const unsigned char*) const {}
    [[gnu::always_inline]] void line_end() const {}
    [[gnu::always_inline]] bool in_place_start(const unsigned char*, const unsigned char*) const { return true; }
    [[gnu::always_inline]] bool in_place_gap(const unsigned char*, const unsigned char*) const { return true; }
};

}  // namespace textio
