/*
 * Runs the scanner's general reads and line skip with a Trace whose hooks note what goes by. A
 * read clears the caller's TokenSeen, which the hooks then fill; a line skip fills a Place
 * instead. The line count and last CR stay in the reader between calls.
 */
#include "jury/traced_reads.h"

#include <algorithm>

#include "textio/general_rules.h"
#include "textio/number.h"

namespace jury {

namespace {

void start_token(TokenSeen& seen) {
    seen.place = {};
    // The old bytes stay, so only the first size of them count.
    seen.size = 0;
    seen.invalid = seen.line_end_before = seen.cut = seen.end_mark = false;
}

}  // namespace

// A CR ends its line at once; a LF ends one unless it is the second byte of
// a CR LF, which may stand on both sides of a buffer's end.
void TracedReader::Trace::blank(const unsigned char* at) const {
    if (*at != '\n' && *at != '\r') return;
    seen_->line_end_before = true;
    const std::int64_t offset = offset_of(at);
    // A CR at offset 9 sets behind_cr_ to 10 and counts the line; a LF at 10 then returns
    // uncounted.
    if (*at == '\r')
        reader_->behind_cr_ = offset + 1;
    else if (offset == reader_->behind_cr_)
        return;
    ++reader_->line_;
}

void TracedReader::Trace::data_end(const unsigned char* at, bool end_mark) const {
    seen_->place = place_of(at);
    seen_->end_mark = end_mark;
}

void TracedReader::Trace::token_start(const unsigned char* at) const { seen_->place = place_of(at); }

void TracedReader::Trace::token(const unsigned char* bytes, std::int32_t size, bool cut) const {
    std::copy(bytes, bytes + size, seen_->bytes);
    seen_->size = size;
    seen_->cut = cut;
}

std::int32_t TracedReader::read_signed(TokenSeen& seen) {
    start_token(seen);
    return textio::general::read<std::int32_t, textio::convert_signed>(f_, Trace(*this, &seen, nullptr));
}

std::uint32_t TracedReader::read_unsigned(TokenSeen& seen) {
    start_token(seen);
    return textio::general::read<std::uint32_t, textio::convert_unsigned>(f_, Trace(*this, &seen, nullptr));
}

void TracedReader::skip_line(Place& text) {
    // With at back to -1, line_text takes the first token byte and ignores later ones.
    text = {};
    textio::general::skip_line(f_, Trace(*this, nullptr, &text));
}

bool TracedReader::bytes_behind_end_mark() {
    if (textio::io_error != 0 || f_.state != textio::FileState::reading) return false;
    if (f_.position == f_.end || f_.buffer[f_.position] != textio::END_MARK) return false;
    // Until the 26 is consumed, position < end would hold for the mark itself.
    textio::general::consume(f_, 1);
    return f_.position < f_.end;
}

}  // namespace jury
