#include "textio/traced.h"

#include "textio/number.h"

namespace textio {

namespace {

// Named apart from the scanner's own, with which a single source file of
// the whole library puts them side by side.
constexpr unsigned char LINE_FEED = '\n';
constexpr unsigned char CARRIAGE_RETURN = '\r';

void start_token(TokenSeen& seen) {
    seen.place = {};
    seen.size = 0;
    seen.invalid = seen.line_end_before = seen.cut = seen.end_mark = false;
}

}  // namespace

bool TracedReader::ready() {
    if (io_error != 0 || f_.state != FileState::reading) return false;
    if (f_.position == f_.end) refill_after_consuming_last(f_);
    return true;
}

void TracedReader::consume(std::int32_t n) {
    f_.position += n;
    if (f_.position == f_.end) refill_after_consuming_last(f_);
}

bool TracedReader::past_blanks(TokenSeen& seen) {
    for (;;) {
        if (at_end()) {
            seen.place = here();
            seen.end_mark = f_.position < f_.end;
            return false;
        }
        // Within the buffer at once; the sentinel 26 stops the scan.
        const unsigned char* const buffer = f_.buffer;
        std::int32_t p = f_.position;
        for (; buffer[p] <= 32 && buffer[p] != fast::END_MARK; ++p) {
            if (buffer[p] != LINE_FEED && buffer[p] != CARRIAGE_RETURN) continue;
            seen.line_end_before = true;
            // A CR followed by LF ends its line at the LF; the LF of a CR
            // that closes the buffer is in the next one.
            if (buffer[p] == CARRIAGE_RETURN && p + 1 == f_.end) break;
            if (buffer[p] == LINE_FEED || buffer[p + 1] != LINE_FEED) ++line_;
        }
        if (p > f_.position) {
            consume(p - f_.position);
            continue;
        }
        if (buffer[p] > 32) return true;
        consume(1);  // the CR that closed the buffer
        if (at_end() || f_.buffer[f_.position] != LINE_FEED) ++line_;
    }
}

std::int32_t TracedReader::collect(TokenSeen& seen) {
    seen.place = here();
    std::int32_t size = 0;
    while (size < TOKEN_MAX_BYTES && !at_end() && f_.buffer[f_.position] > 32) {
        seen.bytes[size++] = f_.buffer[f_.position];
        consume(1);
    }
    seen.size = size;
    seen.cut = size == TOKEN_MAX_BYTES && !at_end() && f_.buffer[f_.position] > 32;
    return size;
}

template <class Value>
Value TracedReader::read(TokenSeen& seen, Value (*scanner_read)(TextFile&),
                         bool (*convert)(const unsigned char*, std::int32_t, Value&)) {
    start_token(seen);
    if (!ready()) return scanner_read(f_);
    Value value = 0;
    if (!past_blanks(seen)) return 0;
    seen.invalid = !convert(seen.bytes, collect(seen), value);
    return value;
}

std::int32_t TracedReader::read_signed(TokenSeen& seen) {
    return read<std::int32_t>(seen, textio::read_signed, convert_signed);
}

std::uint32_t TracedReader::read_unsigned(TokenSeen& seen) {
    return read<std::uint32_t>(seen, textio::read_unsigned, convert_unsigned);
}

void TracedReader::skip_line(Place& text) {
    text = {};
    if (!ready()) {
        textio::skip_line(f_);
        return;
    }
    for (;;) {
        if (at_end()) return;
        // Up to the line end within the buffer at once; the sentinel 26
        // stops the scan.
        const unsigned char* const buffer = f_.buffer;
        std::int32_t p = f_.position;
        for (; buffer[p] != LINE_FEED && buffer[p] != CARRIAGE_RETURN && buffer[p] != fast::END_MARK; ++p)
            if (buffer[p] > 32 && text.at < 0) text = {f_.buffer_offset + p, line_};
        if (p > f_.position) {
            consume(p - f_.position);
            continue;
        }
        const unsigned char b = buffer[p];  // LF or CR: a 26 is the end of the data
        consume(1);
        if (b == CARRIAGE_RETURN && !at_end() && f_.buffer[f_.position] == LINE_FEED) consume(1);
        ++line_;
        return;
    }
}

bool TracedReader::bytes_behind_end_mark() {
    if (io_error != 0 || f_.state != FileState::reading) return false;
    if (f_.position == f_.end || f_.buffer[f_.position] != fast::END_MARK) return false;
    consume(1);
    return f_.position < f_.end;
}

}  // namespace textio
