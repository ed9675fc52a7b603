#include "jury/layout.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace jury {

namespace {

constexpr unsigned char END_MARK = 26;
constexpr int TOKEN_MAX_BYTES = 255;

class Walker {
public:
    explicit Walker(const Layout& layout) : start_(layout.bytes()), p_(layout.bytes()) {}

    std::int64_t offset() const { return p_ - start_; }

    // Past the blanks, then one token. False at the end of the data, which
    // it does not pass. PASSED_LINE_END: the blanks held a line end.
    bool read(bool& passed_line_end) {
        passed_line_end = false;
        while (*p_ <= 32) {
            if (*p_ == END_MARK) return false;
            if (*p_ == '\n' || *p_ == '\r') passed_line_end = true;
            ++p_;
        }
        for (int n = 0; n < TOKEN_MAX_BYTES && *p_ > 32; ++n) ++p_;
        return true;
    }

    // The rest of the line and its line end. Returns the offset of the first
    // token byte passed over, or NO_PLACE.
    std::int64_t skip_line() {
        std::int64_t text = NO_PLACE;
        for (;;) {
            const unsigned char b = *p_;
            if (b == END_MARK) return text;
            ++p_;
            if (b > 32 && text == NO_PLACE) text = offset() - 1;
            if (b == '\n' || *p_ == END_MARK) return text;
            if (b == '\r') {
                if (*p_ == '\n') ++p_;
                return text;
            }
        }
    }

private:
    const unsigned char* start_;
    const unsigned char* p_;
};

struct LineShape {
    int numbers = 0;
    bool spans_lines = false;  // a line end between its numbers
    std::int64_t first_at = NO_PLACE;
    std::int64_t last_at = NO_PLACE;
    std::int64_t text_at = NO_PLACE;  // text that the line skip passes over
};

LineShape line_read(Walker& w, int numbers) {
    LineShape shape;
    for (int i = 0; i < numbers; ++i) {
        bool line_end;
        if (!w.read(line_end)) break;
        if (i > 0 && line_end) shape.spans_lines = true;
        ++shape.numbers;
        shape.last_at = w.offset() - 1;
        if (i == 0) shape.first_at = shape.last_at;
    }
    shape.text_at = w.skip_line();
    return shape;
}

std::string edge(std::int32_t k) { return "edge " + std::to_string(k) + ": "; }

void note_edge_line_shape(Findings& findings, std::int32_t k, const LineShape& line) {
    if (line.numbers < 3) {
        findings.note(Role::input, Kind::line_cut_short, line.last_at, [&] {
            return edge(k) + "the data ends after its " + (line.numbers == 1 ? "first number" : "second number") +
                   "; the checker reads the rest as 0";
        });
    }
    if (line.spans_lines) {
        findings.note(Role::input, Kind::numbers_span_lines, line.first_at, [&] {
            return edge(k) + "its three numbers run over more than one line; the checker reads them as one edge line";
        });
    }
    if (line.text_at != NO_PLACE) {
        findings.note(Role::input, Kind::text_after_numbers, line.text_at,
                      [&] { return edge(k) + "text after its three numbers; the checker ignores it"; });
    }
}

void note_header_shape(Findings& findings, const LineShape& line) {
    if (line.spans_lines) {
        findings.note(Role::input, Kind::numbers_span_lines, line.first_at,
                      [] { return std::string("NV and NE run over more than one line; the checker reads them as one line"); });
    }
    if (line.text_at != NO_PLACE) {
        findings.note(Role::input, Kind::text_after_numbers, line.text_at,
                      [] { return std::string("text after NV and NE; the checker ignores it"); });
    }
}

// Only a byte 26 with more bytes behind it hides anything.
void note_end_mark(Findings& findings, Role role, const Layout& layout) {
    const void* mark = std::memchr(layout.bytes(), END_MARK, static_cast<std::size_t>(layout.size()));
    if (mark == nullptr) return;
    const std::int64_t at = static_cast<const unsigned char*>(mark) - layout.bytes();
    if (at + 1 == layout.size()) return;
    findings.note(role, Kind::end_mark, at,
                  [] { return std::string("a byte 26 ends the data here; the checker reads nothing after it"); });
}

// A number after the last read that the checker takes.
std::int64_t next_number(Walker w) {
    bool line_end;
    return w.read(line_end) ? w.offset() - 1 : NO_PLACE;
}

}  // namespace

bool Layout::load(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return false;
    bytes_.clear();
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0) bytes_.reserve(static_cast<std::size_t>(size) + 1);
        std::fseek(f, 0, SEEK_SET);
    }
    unsigned char chunk[1 << 16];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes_.insert(bytes_.end(), chunk, chunk + got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    bytes_.push_back(END_MARK);
    return !failed;
}

std::vector<std::int64_t> Layout::lines_of(const std::vector<std::int64_t>& ascending) const {
    std::vector<std::int64_t> lines;
    std::int64_t line = 1;
    std::int64_t i = 0;
    for (const std::int64_t at : ascending) {
        const std::int64_t stop = at < size() ? at : size();
        // A CR counts only where no LF follows it: CR LF is one line end.
        for (; i < stop; ++i)
            if (bytes_[i] == '\n' || (bytes_[i] == '\r' && bytes_[i + 1] != '\n')) ++line;
        lines.push_back(line);
    }
    return lines;
}

std::int32_t walk_task_input(const Layout& layout, const Header& h, const EdgeScan& scan, Findings& findings) {
    Walker w(layout);
    note_header_shape(findings, line_read(w, 2));
    std::int32_t held = 0;
    for (std::int32_t k = 1; k <= scan.line_reads; ++k) {
        const LineShape line = line_read(w, 3);
        if (line.numbers == 0) break;
        held = k;
        if (line.numbers < 3 || line.spans_lines || line.text_at != NO_PLACE) [[unlikely]]
            note_edge_line_shape(findings, k, line);
    }
    // Text beyond the edge lines that NE asks for, when the checker reads
    // them all.
    if (h.ne_valid && h.ne <= checker::NE_MAX && held == std::max(h.ne, 0)) {
        if (const std::int64_t at = next_number(w); at != NO_PLACE) {
            findings.note(Role::input, Kind::text_after_last_read, at, [&] {
                return h.ne > 0 ? "text after edge line " + std::to_string(h.ne) + ", the last that NE asks for; " +
                                      "the checker reads none of it"
                                : "text after the first line, and NE = " + std::to_string(h.ne) +
                                      " asks for no edge line; the checker reads none of it";
            });
        }
    }
    note_end_mark(findings, Role::input, layout);
    return held;
}

std::size_t walk_reference(const Layout& layout, std::size_t reads, std::int64_t count, Findings& findings) {
    Walker w(layout);
    std::size_t held = 0;
    bool line_end;
    while (held < reads && w.read(line_end)) ++held;
    if (count >= 0 && static_cast<std::int64_t>(held) == count) {
        if (const std::int64_t at = next_number(w); at != NO_PLACE) {
            findings.note(Role::answer, Kind::text_after_last_read, at, [&] {
                return "text after the NV - 1 = " + std::to_string(count) +
                       " edge numbers; the checker reads none of it";
            });
        }
    }
    note_end_mark(findings, Role::answer, layout);
    return held;
}

void resolve_lines(Findings& findings, Role role, const Layout& layout) {
    const std::vector<std::int64_t> places = findings.places(role);
    if (!places.empty()) findings.set_lines(role, places, layout.lines_of(places));
}

}  // namespace jury
