// Traced reads: the scanner's reads, each telling what it saw of the bytes
// it consumed, for the jury's tool, which reports every number as the
// checker reads it and where in the file it stands, in one pass over the
// file.
//
// They are the scanner's own operations, the general rules of
// textio/general_rules.h and the in-place edge line of textio/fast_paths.h,
// run with the jury's trace (textio/trace.h): every read and line skip
// consumes exactly the bytes that the checker's consumes and yields the same
// value, and says where its token lay, on which line, whether the blanks
// before it held a line end, whether the token was cut at 255 bytes, and
// what the line skip passed over. Lines are counted as the bytes go by: a
// line ends in LF, CR or CR LF, as for the line skip. An invalid token is
// consumed and yields 0 as in the scanner, but is told rather than set as
// the sticky I/O error; a system failure during a refill sets it as usual.
#pragma once

#include <cstdint>

#include "textio/textfile.h"

namespace jury {

// Where a byte lies: its offset in the file and its line, from 1.
struct Place {
    std::int64_t at = -1;
    std::int64_t line = 0;
};

struct TokenSeen {
    Place place;            // the token's first byte; with no token, where the data ended
    std::int32_t size = 0;  // 0: the data ended before a token
    bool invalid = false;   // not a number of the read's type
    bool line_end_before = false;
    bool cut = false;       // 255 bytes, and token bytes go on: they start the next token
    bool end_mark = false;  // with no token: the data ended at a byte 26, not at the end of the file
    unsigned char bytes[textio::TOKEN_MAX_BYTES];
};

// An edge line that plain_line took.
struct EdgeLineSeen {
    textio::LineOfThree numbers;
    Place start;  // the first byte of A
    Place text;   // the first token byte after W on its line, if any
};

class TracedReader {
public:
    explicit TracedReader(textio::TextFile& f) : f_(f) {}

    std::int32_t read_signed(TokenSeen& seen);
    std::uint32_t read_unsigned(TokenSeen& seen);
    // The rest of the line and its line end. TEXT: the first token byte it
    // passed over, if any.
    void skip_line(Place& text);

    // The usual edge line in place: A and B plain unsigned decimals and W a
    // plain signed one, at most ten digits each, one blank other than a line
    // end between them, A at the read position, and behind W the line end
    // (LF or CR LF), maybe after blanks and text, all inside the buffer.
    // False, with nothing consumed, for any other line, and always in a
    // build without the in-place paths. Its plain twin: read_unsigned,
    // read_unsigned, read_signed, skip_line.
    [[gnu::always_inline]] bool plain_line(EdgeLineSeen& line);

    // At the end of the data: whether it ended at a byte 26 with bytes
    // behind it, which the checker never reads. Consumes the 26, so only for
    // a file that is read no further.
    bool bytes_behind_end_mark();

    // The place of the next byte to consume.
    Place here() const { return {textio::next_byte_offset(f_), line_}; }
    textio::TextFile& file() { return f_; }

private:
    class Trace;

    // The first byte of the next line when the line at P is one that
    // plain_line takes, else null; notes in LINE what it read.
    [[gnu::always_inline]] const unsigned char* behind_plain_line(const unsigned char* p, EdgeLineSeen& line);

    textio::TextFile& f_;
    std::int64_t line_ = 1;
    // The byte right behind the last CR among the blanks: a LF there is the
    // second byte of a CR LF, whose line the CR has counted already.
    std::int64_t behind_cr_ = -1;
};

// The jury's trace of one operation: the reader's lines counted, and what
// the operation saw told in SEEN (a read) or TEXT (a line skip, an edge line
// in place).
class TracedReader::Trace {
public:
    Trace(TracedReader& reader, TokenSeen* seen, Place* text) : reader_(&reader), seen_(seen), text_(text) {}

    void blank(const unsigned char* at) const;
    void data_end(const unsigned char* at, bool end_mark) const;
    void token_start(const unsigned char* at) const;
    void token(const unsigned char* bytes, std::int32_t size, bool cut) const;
    void invalid_token() const { seen_->invalid = true; }
    void line_end() const { ++reader_->line_; }

    [[gnu::always_inline]] void line_text(const unsigned char* from, const unsigned char* to) const {
        if (text_->at >= 0) return;
        for (const unsigned char* p = from; p < to; ++p) {
            if (*p > 32) {
                *text_ = place_of(p);
                return;
            }
        }
    }
    // An edge line in place has one place, its first number's, and one line:
    // no blank before that number, and a single blank other than a line end
    // between two.
    [[gnu::always_inline]] bool in_place_start(const unsigned char* from, const unsigned char* to) const {
        return from == to;
    }
    [[gnu::always_inline]] bool in_place_gap(const unsigned char* from, const unsigned char* to) const {
        return to - from == 1 && *from != '\n' && *from != '\r';
    }

private:
    std::int64_t offset_of(const unsigned char* p) const {
        return reader_->f_.buffer_offset + (p - reader_->f_.buffer);
    }
    Place place_of(const unsigned char* p) const { return {offset_of(p), reader_->line_}; }

    TracedReader* reader_;
    TokenSeen* seen_;
    Place* text_;
};

[[gnu::always_inline]] inline const unsigned char* TracedReader::behind_plain_line(const unsigned char* p,
                                                                                   EdgeLineSeen& line) {
    const Trace trace(*this, nullptr, &line.text);
#if defined(__SSE2__)
    // The checker's SSE2 step where SSE2 is the baseline; the 32-bit build
    // keeps the scalar step, as it would need a CPUID test and a copy of the
    // jury's loop.
    if (textio::fast::step_limit >= textio::fast::Step::sse2)
        return textio::fast::sse2::plain_line_of_three<true>(p, line.numbers, trace);
#endif
    return textio::fast::plain_line_of_three<true>(p, line.numbers, trace);
}

[[gnu::always_inline]] inline bool TracedReader::plain_line(EdgeLineSeen& line) {
    if (!textio::fast::usable(f_)) return false;
    line.text = {};
    const unsigned char* const next = behind_plain_line(f_.buffer + f_.position, line);
    if (next == nullptr) return false;
    line.start = here();
    ++line_;
    textio::fast::commit(f_, next);
    return true;
}

}  // namespace jury
