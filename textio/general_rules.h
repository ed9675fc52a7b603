// The general rules of reading, written once for every trace (trace.h):
// the blank skipping, the token collection, the signed and unsigned read and
// the line skip, which take whatever the in-place paths leave. textfile.cpp
// builds them with the checker's NoTrace; the jury's traced reads build them
// with the trace that keeps where each number stood, so that both read by
// the one set of rules. Internal to textio and to the tools on its rules.
#pragma once

#include <cstdint>

#include "textio/byte_runs.h"
#include "textio/text_buffer.h"

namespace textio::general {

inline constexpr unsigned char LF = 10;
inline constexpr unsigned char CR = 13;

inline bool is_token_byte(unsigned char c) { return c > 32; }

inline bool at_end(const TextFile& f) { return f.position == f.end || f.buffer[f.position] == END_MARK; }

// The buffer is refilled the moment its last byte is consumed, so an empty
// buffer always means the end of the file.
inline void consume(TextFile& f, std::int32_t n) {
    f.position += n;
    if (f.position == f.end) refill_after_consuming_last(f);
}

// Common to every reading operation: false when the operation must do nothing.
inline bool ready_for_reading(TextFile& f) {
    if (io_error != 0) return false;
    if (f.state != FileState::reading) {
        io_error = f.state == FileState::writing ? IO_NOT_FOR_INPUT : IO_NOT_OPEN;
        return false;
    }
    if (f.position == f.end) refill_after_consuming_last(f);
    return true;
}

// False at the end of the data; otherwise the position is at a token byte.
template <class Trace>
bool skip_blanks(TextFile& f, Trace trace) {
    for (;;) {
        if (at_end(f)) {
            trace.data_end(f.buffer + f.position, f.position < f.end);
            return false;
        }
        if (is_token_byte(f.buffer[f.position])) return true;
        // The run of blanks in the buffer at once; the sentinel ends it.
        const unsigned char* const from = f.buffer + f.position;
        const unsigned char* const to = past_blanks_run(from);
        for (const unsigned char* p = from; p != to; ++p) trace.blank(p);
        consume(f, static_cast<std::int32_t>(to - from));
    }
}

// Collects up to 255 token bytes across refills. A longer run is cut: the
// rest stays in the file and starts the next token.
template <class Trace>
std::int32_t collect_token(TextFile& f, unsigned char (&token)[TOKEN_MAX_BYTES], Trace trace) {
    trace.token_start(f.buffer + f.position);
    std::int32_t size = 0;
    while (size < TOKEN_MAX_BYTES && !at_end(f) && is_token_byte(f.buffer[f.position])) {
        token[size++] = f.buffer[f.position];
        consume(f, 1);
    }
    trace.token(token, size, size == TOKEN_MAX_BYTES && !at_end(f) && is_token_byte(f.buffer[f.position]));
    return size;
}

// Skips the blanks and converts one token by CONVERT: 0 at the end of the
// data, and 0 for a token that is not a number of the type.
template <class Number, bool (*CONVERT)(const unsigned char*, std::int32_t, Number&), class Trace>
Number read(TextFile& f, Trace trace) {
    Number value = 0;
    if (!ready_for_reading(f) || !skip_blanks(f, trace)) return 0;
    unsigned char token[TOKEN_MAX_BYTES];
    const std::int32_t size = collect_token(f, token, trace);
    if (!CONVERT(token, size, value)) trace.invalid_token();
    return value;
}

template <class Trace>
void skip_line(TextFile& f, Trace trace) {
    if (!ready_for_reading(f)) return;
    if (passed_over_aside(f)) {
        put_back_passed_over(f);
        if (io_error != 0) return;
    }
    for (;;) {
        if (at_end(f)) return;
        // Within the buffer, everything up to the next LF, CR or byte 26 goes
        // at once; the sentinel stops the scan at the end of the data.
        std::int32_t p = f.position;
        while (f.buffer[p] != LF && f.buffer[p] != CR && f.buffer[p] != END_MARK) ++p;
        if (p > f.position) {
            trace.line_text(f.buffer + f.position, f.buffer + p);
            consume(f, p - f.position);
            continue;
        }
        trace.line_end();
        const unsigned char b = f.buffer[f.position];
        consume(f, 1);
        if (b == LF || at_end(f)) return;
        if (f.buffer[f.position] == LF) consume(f, 1);
        return;
    }
}

}  // namespace textio::general
