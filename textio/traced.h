// Traced reads: the scanner's reads, each telling what it saw of the bytes
// it consumed, for the jury's tool, which reports every number as the
// checker reads it and where in the file it stands, in one pass over the
// file.
//
// Every read and line skip here consumes exactly the bytes that the
// scanner's own operation of textfile.h consumes and yields the same value
// (the unit tests hold them to it, at every place of a buffer boundary),
// and says where its token lay, on which line, whether the blanks before it
// held a line end, whether the token was cut at 255 bytes, and what the line
// skip passed over. Lines are counted as the bytes go by: a line ends in LF,
// CR or CR LF, as for the line skip. An invalid token is consumed and yields
// 0 as in the scanner, but is told rather than set as the sticky I/O error;
// a system failure during a refill sets it as usual.
#pragma once

#include <cstdint>

#include "textio/textfile.h"

namespace textio {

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
    unsigned char bytes[TOKEN_MAX_BYTES];
};

// An edge line that plain_line took.
struct EdgeLineSeen {
    LineOfThree numbers;
    Place start;  // the first byte of A
    Place text;   // the first token byte after W on its line, if any
};

class TracedReader {
public:
    explicit TracedReader(TextFile& f) : f_(f) {}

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
    Place here() const { return {next_byte_offset(f_), line_}; }
    TextFile& file() { return f_; }

private:
    // True when the operation may consume: no error pending, the file open
    // for reading; otherwise the scanner's own operation does what it does.
    bool ready();
    // The first byte of the next line when the line at P is one that
    // plain_line takes, else null; notes in LINE what it read.
    const unsigned char* behind_plain_line(const unsigned char* p, EdgeLineSeen& line) const;
    // Past the blanks, counting their line ends; false at the end of the
    // data.
    bool past_blanks(TokenSeen& seen);
    std::int32_t collect(TokenSeen& seen);
    // One read of either type: SCANNER_READ where the operation may not
    // consume, CONVERT for the token.
    template <class Value>
    Value read(TokenSeen& seen, Value (*scanner_read)(TextFile&),
               bool (*convert)(const unsigned char*, std::int32_t, Value&));
    void consume(std::int32_t n);
    bool at_end() const { return f_.position == f_.end || f_.buffer[f_.position] == fast::END_MARK; }
    // A byte that ends a token and is no line end: the gap between A, B, W.
    static bool is_gap(unsigned char c) { return c <= 32 && c != '\n' && c != '\r' && c != fast::END_MARK; }

    TextFile& f_;
    std::int64_t line_ = 1;
};

[[gnu::always_inline]] inline const unsigned char* TracedReader::behind_plain_line(const unsigned char* p,
                                                                                   EdgeLineSeen& line) const {
#if defined(__SSE2__)
    // The usual line, nothing behind W but its LF, by the checker's SSE2
    // step where SSE2 is the baseline; the 32-bit build keeps the scalar
    // steps, as it would need a CPUID test and a copy of the jury's loop.
    if (!fast::scalar_step_forced) {
        if (const unsigned char* behind = fast::sse2::usual_numbers(p, line.numbers); behind && *behind == '\n')
            return behind + 1;
    }
#endif
    constexpr std::uint32_t END_POINT_LIMIT = magnitude_limit(false, 10, false);
    if (!(p = fast::digits(p, END_POINT_LIMIT, line.numbers.a)) || !is_gap(*p)) return nullptr;
    if (!(p = fast::digits(p + 1, END_POINT_LIMIT, line.numbers.b)) || !is_gap(*p)) return nullptr;
    const bool negative = p[1] == '-';
    std::uint32_t m;
    if (!(p = fast::digits(p + 1 + negative, magnitude_limit(true, 10, negative), m))) return nullptr;
    line.numbers.c = static_cast<std::int32_t>(negative ? 0u - m : m);
    if (*p != '\n' && *p != '\r') {
        if (!is_gap(*p)) return nullptr;
        while (*p != '\n' && *p != '\r' && *p != fast::END_MARK) {
            if (*p > 32 && line.text.at < 0) line.text = {f_.buffer_offset + (p - f_.buffer), line_};
            ++p;
        }
    }
    // The sentinel 26 closes the buffer, so a LF found here, and one behind
    // a CR, lies inside the data.
    if (*p == '\n') return p + 1;
    if (*p == '\r' && p[1] == '\n') return p + 2;
    return nullptr;
}

[[gnu::always_inline]] inline bool TracedReader::plain_line(EdgeLineSeen& line) {
    if (!fast::usable(f_)) return false;
    line.text = {};
    const unsigned char* const next = behind_plain_line(f_.buffer + f_.position, line);
    if (next == nullptr) return false;
    line.start = {f_.buffer_offset + f_.position, line_};
    ++line_;
    fast::commit(f_, next);
    return true;
}

}  // namespace textio
