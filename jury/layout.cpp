#include "jury/layout.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace jury {

namespace {

constexpr unsigned char END_MARK = 26;
constexpr int TOKEN_MAX_BYTES = 255;
constexpr std::size_t CHUNK = std::size_t{1} << 20;
// Kept ahead of a plain line's first byte: more than the longest plain line.
constexpr std::size_t AHEAD = 1024;
// Behind the byte 26 that closes the buffer, for the loads of a plain line's
// first 32 bytes.
constexpr std::size_t SLACK = 40;

// The first byte at or after P that is not a token byte; a byte 26 behind
// the data stops the scan.
const unsigned char* token_end(const unsigned char* p) {
    static_assert(std::endian::native == std::endian::little, "the first byte must be the lowest");
    for (;; p += 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        // Bit 7 of each byte below 33; a borrow reaches only bytes behind the
        // first such byte.
        const std::uint64_t low = (chunk - 0x2121212121212121u) & ~chunk & 0x8080808080808080u;
        if (low != 0) return p + std::countr_zero(low) / 8;
    }
}

// Bit I set for each byte I of the 32 at P that is below 33.
std::uint32_t blanks_in_32(const unsigned char* p) {
    std::uint32_t blanks = 0;
    for (int word = 0; word < 4; ++word) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p + 8 * word, 8);
        // Bit 7 of each byte of 33 and more; no carry leaves its byte.
        const std::uint64_t tokens =
            (((chunk & 0x7F7F7F7F7F7F7F7Fu) + 0x5F5F5F5F5F5F5F5Fu) | chunk) & 0x8080808080808080u;
        // The eight bits, one a byte, gathered into the top byte.
        const std::uint64_t gathered = (((~tokens & 0x8080808080808080u) >> 7) * 0x0102040810204080u) >> 56;
        blanks |= static_cast<std::uint32_t>(gathered) << (8 * word);
    }
    return blanks;
}

bool ends_line_or_data(unsigned char c) { return c == '\n' || c == '\r' || c == END_MARK; }

// The usual edge line, three tokens of at most 255 bytes with one blank
// between them and LF or CR LF behind: the start of the next line, or null
// for any other line, which the general steps take.
const unsigned char* plain_edge_line(const unsigned char* p) {
    // Most lines show their three blanks within 32 bytes: found at once,
    // without a chain of scans from one token to the next.
    std::uint32_t blanks = blanks_in_32(p);
    const int first = std::countr_zero(blanks);
    blanks &= blanks - 1;
    const int second = std::countr_zero(blanks);
    blanks &= blanks - 1;
    const int third = std::countr_zero(blanks);
    if (third < 32) {
        if (first == 0 || second == first + 1 || third == second + 1) return nullptr;
        if (ends_line_or_data(p[first]) || ends_line_or_data(p[second])) return nullptr;
        if (p[third] == '\n') return p + third + 1;
        if (p[third] == '\r' && p[third + 1] == '\n') return p + third + 2;
        return nullptr;
    }
    for (int i = 0; i < 3; ++i) {
        if (*p <= 32) return nullptr;
        const unsigned char* end = token_end(p);
        if (end - p > TOKEN_MAX_BYTES) return nullptr;
        p = end;
        if (i < 2) {
            if (ends_line_or_data(*p)) return nullptr;
            ++p;
        }
    }
    if (*p == '\n') return p + 1;
    if (*p == '\r' && p[1] == '\n') return p + 2;
    return nullptr;
}

// Where a step of the walk found something: offset and line.
struct Place {
    std::int64_t at = NO_PLACE;
    std::int64_t line = 0;
};

// The file's bytes in a buffer that moves along, with the line count and
// the places asked for, whose lines are taken as the walk passes them.
class Walker {
public:
    Walker(std::FILE* f, std::vector<std::int64_t> places)
        : f_(f), buffer_(new unsigned char[CHUNK + SLACK + 1]), places_(std::move(places)) {
        lines_.resize(places_.size());
        p_ = end_ = buffer_.get();
        close_buffer();
    }

    bool failed() const { return std::ferror(f_) != 0; }

    // Past the blanks, then one token. False at the end of the data, which
    // it does not pass. PASSED_LINE_END: the blanks held a line end.
    bool read(bool& passed_line_end, Place& token) {
        passed_line_end = false;
        for (;;) {
            const unsigned char b = peek();
            if (b == END_MARK) return false;
            if (b > 32) break;
            if (b == '\n' || b == '\r') passed_line_end = true;
            take();
        }
        for (int n = 0; n < TOKEN_MAX_BYTES && peek() > 32; ++n) take();
        token = {offset() - 1, line_};
        return true;
    }

    // The rest of the line and its line end. TEXT: the first token byte
    // passed over, if any.
    void skip_line(Place& text) {
        for (;;) {
            const unsigned char b = peek();
            if (b == END_MARK) return;
            if (b > 32 && text.at == NO_PLACE) text = {offset(), line_};
            take();
            if (b == '\n' || peek() == END_MARK) return;
            if (b == '\r') {
                if (peek() == '\n') take();
                return;
            }
        }
    }

    // A whole plain edge line in one step; false, with nothing taken, for
    // any other line, and for every line in a build without the in-place
    // paths, where the general steps take them all.
    bool plain_line() {
        if (!textio::fast::ENABLED) return false;
        if (static_cast<std::size_t>(end_ - p_) < AHEAD && !at_file_end_) refill();
        const unsigned char* next = plain_edge_line(p_);
        if (next == nullptr) return false;
        line_ends_at(offset_of(next) - 1);
        p_ += next - p_;
        return true;
    }

    // Takes every byte up to the first byte 26, or the end of the file.
    // Returns the 26's place when more bytes follow it.
    Place hidden_by_end_mark() {
        while (peek() != END_MARK) take();
        if (p_ == end_) return {};
        const Place mark{offset(), line_};
        if (p_ + 1 == end_ && !at_file_end_) refill();
        return p_ + 1 < end_ ? mark : Place{};
    }

    // The places asked for, then those of NOTED, in one ascending list.
    Walk finish(const std::vector<Place>& noted) {
        for (std::size_t i = next_place_; i < places_.size(); ++i) lines_[i] = line_;
        Walk walk;
        walk.readable = !failed();
        std::vector<std::pair<std::int64_t, std::int64_t>> all;
        for (std::size_t i = 0; i < places_.size(); ++i) all.emplace_back(places_[i], lines_[i]);
        for (const Place& p : noted) all.emplace_back(p.at, p.line);
        std::sort(all.begin(), all.end());
        for (const auto& [at, line] : all) {
            walk.places.push_back(at);
            walk.lines.push_back(line);
        }
        return walk;
    }

private:
    std::int64_t offset_of(const unsigned char* p) const { return base_ + (p - buffer_.get()); }
    std::int64_t offset() const { return offset_of(p_); }

    // The next byte; a byte 26 at the end of the file.
    unsigned char peek() {
        if (p_ == end_ && !at_file_end_) refill();
        return *p_;
    }

    // Consumes the byte that peek gave, counting the line end it closes: a
    // CR closes one only where no LF follows.
    void take() {
        const std::int64_t at = offset();
        const unsigned char b = *p_++;
        if (b == '\n' || (b == '\r' && peek() != '\n')) line_ends_at(at);
    }

    // Every place up to AT lies on the current line.
    void line_ends_at(std::int64_t at) {
        while (next_place_ < places_.size() && places_[next_place_] <= at) lines_[next_place_++] = line_;
        ++line_;
    }

    // Moves the bytes not yet taken to the front and reads behind them.
    void refill() {
        const std::size_t kept = static_cast<std::size_t>(end_ - p_);
        base_ = offset();
        std::memmove(buffer_.get(), p_, kept);
        p_ = buffer_.get();
        const std::size_t got = std::fread(buffer_.get() + kept, 1, CHUNK - kept, f_);
        if (got == 0) at_file_end_ = true;
        end_ = buffer_.get() + kept + got;
        close_buffer();
    }

    void close_buffer() { std::memset(end_, END_MARK, SLACK + 1); }

    std::FILE* f_;
    std::unique_ptr<unsigned char[]> buffer_;
    unsigned char* p_;
    unsigned char* end_;     // the data in the buffer ends here, followed by 26s
    std::int64_t base_ = 0;  // the file offset of the buffer's first byte
    bool at_file_end_ = false;
    std::int64_t line_ = 1;
    std::vector<std::int64_t> places_;
    std::vector<std::int64_t> lines_;
    std::size_t next_place_ = 0;
};

struct LineShape {
    int numbers = 0;
    bool spans_lines = false;  // a line end between its numbers
    Place first;
    Place last;
    Place text;  // text that the line skip passes over
};

LineShape line_read(Walker& w, int numbers) {
    LineShape shape;
    for (int i = 0; i < numbers; ++i) {
        bool line_end;
        if (!w.read(line_end, shape.last)) break;
        if (i > 0 && line_end) shape.spans_lines = true;
        if (i == 0) shape.first = shape.last;
        ++shape.numbers;
    }
    w.skip_line(shape.text);
    return shape;
}

std::string edge(std::int32_t k) { return "edge " + std::to_string(k) + ": "; }

// Notes what the walk finds, with the places of the notes for their lines.
class Notes {
public:
    Notes(Findings& findings, Role role) : findings_(findings), role_(role) {}

    template <class Text>
    void note(Kind kind, const Place& place, Text&& text) {
        // Only a shown finding needs its line.
        if (findings_.note(role_, kind, place.at, std::forward<Text>(text))) places_.push_back(place);
    }

    const std::vector<Place>& places() const { return places_; }

private:
    Findings& findings_;
    Role role_;
    std::vector<Place> places_;
};

void note_edge_line_shape(Notes& notes, std::int32_t k, const LineShape& line) {
    if (line.numbers < 3) {
        notes.note(Kind::line_cut_short, line.last, [&] {
            return edge(k) + "the data ends after its " + (line.numbers == 1 ? "first number" : "second number") +
                   "; the checker reads the rest as 0";
        });
    }
    if (line.spans_lines) {
        notes.note(Kind::numbers_span_lines, line.first, [&] {
            return edge(k) + "its three numbers run over more than one line; the checker reads them as one edge line";
        });
    }
    if (line.text.at != NO_PLACE) {
        notes.note(Kind::text_after_numbers, line.text,
                   [&] { return edge(k) + "text after its three numbers; the checker ignores it"; });
    }
}

void note_header_shape(Notes& notes, const LineShape& line) {
    if (line.spans_lines) {
        notes.note(Kind::numbers_span_lines, line.first, [] {
            return std::string("NV and NE run over more than one line; the checker reads them as one line");
        });
    }
    if (line.text.at != NO_PLACE) {
        notes.note(Kind::text_after_numbers, line.text,
                   [] { return std::string("text after NV and NE; the checker ignores it"); });
    }
}

// A number after the last read that the checker takes, and a byte 26 that
// hides bytes behind it.
template <class Text>
void note_the_rest(Notes& notes, Walker& w, bool reads_done, Text&& text_after_last_read) {
    bool line_end;
    Place token;
    if (reads_done && w.read(line_end, token))
        notes.note(Kind::text_after_last_read, token, std::forward<Text>(text_after_last_read));
    const Place mark = w.hidden_by_end_mark();
    if (mark.at != NO_PLACE) {
        notes.note(Kind::end_mark, mark,
                   [] { return std::string("a byte 26 ends the data here; the checker reads nothing after it"); });
    }
}

Walk unreadable() {
    Walk walk;
    walk.readable = false;
    return walk;
}

}  // namespace

Walk walk_task_input(const char* name, const Header& h, const EdgeScan& scan, std::vector<std::int64_t> places,
                     Findings& findings) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return unreadable();
    Walker w(f, std::move(places));
    Notes notes(findings, Role::input);
    note_header_shape(notes, line_read(w, 2));
    std::int32_t held = 0;
    for (std::int32_t k = 1; k <= scan.line_reads; ++k) {
        if (w.plain_line()) {
            held = k;
            continue;
        }
        const LineShape line = line_read(w, 3);
        if (line.numbers == 0) break;
        held = k;
        if (line.numbers < 3 || line.spans_lines || line.text.at != NO_PLACE) note_edge_line_shape(notes, k, line);
    }
    // Text beyond the edge lines that NE asks for, when the checker reads
    // them all.
    const bool reads_done = h.ne_valid && h.ne <= checker::NE_MAX && held == std::max(h.ne, 0);
    note_the_rest(notes, w, reads_done, [&] {
        return h.ne > 0 ? "text after edge line " + std::to_string(h.ne) +
                              ", the last that NE asks for; the checker reads none of it"
                        : "text after the first line, and NE = " + std::to_string(h.ne) +
                              " asks for no edge line; the checker reads none of it";
    });
    Walk walk = w.finish(notes.places());
    walk.held = held;
    std::fclose(f);
    return walk;
}

Walk walk_reference(const char* name, std::size_t reads, std::int64_t count, std::vector<std::int64_t> places,
                    Findings& findings) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return unreadable();
    Walker w(f, std::move(places));
    Notes notes(findings, Role::answer);
    std::size_t held = 0;
    bool line_end;
    Place token;
    while (held < reads && w.read(line_end, token)) ++held;
    note_the_rest(notes, w, count >= 0 && static_cast<std::int64_t>(held) == count, [&] {
        return "text after the NV - 1 = " + std::to_string(count) + " edge numbers; the checker reads none of it";
    });
    Walk walk = w.finish(notes.places());
    walk.held = static_cast<std::int64_t>(held);
    std::fclose(f);
    return walk;
}

}  // namespace jury
