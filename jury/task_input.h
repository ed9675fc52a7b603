// The task input as the checker reads it: the line "NV NE", then edge line
// K = 1 .. NE as "A B W" (two unsigned numbers, one signed, the rest of the
// line skipped). Nothing after edge line NE is read.
#pragma once

#include <cstdint>
#include <vector>

#include "checker/graph.h"
#include "jury/findings.h"
#include "jury/source.h"

namespace jury {

struct Header {
    std::int32_t nv = 0;
    std::int32_t ne = 0;
    bool nv_valid = false;  // a number, not a malformed token read as 0
    bool ne_valid = false;
    Place nv_at;
    Place ne_at;
};

// Reads the first line and notes what is wrong with NV and NE and with the
// line itself.
Header read_header(Source& s, Findings& findings);

// NV is a count of points that a tree can span: 1 .. 4096.
inline bool has_points(const Header& h) { return h.nv_valid && h.nv >= 1 && h.nv <= checker::NV_MAX; }

// How many edge lines the checker reads before it either is done or stops;
// with NE unreadable, as many as the table holds.
inline std::int32_t edge_line_reads(const Header& h) {
    return h.ne_valid ? checker::table_last(h.ne) : checker::NE_MAX;
}

inline constexpr std::uint8_t MALFORMED_A = 1, MALFORMED_B = 2, MALFORMED_W = 4;

struct EdgeLine {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::int32_t w = 0;
    std::uint8_t malformed = 0;  // noted as the line is read
    bool on_one_line = true;     // then AT[0] stands for all three numbers
    Place at[3];                 // of A, B, W

    const Place& a_at() const { return at[0]; }
    const Place& b_at() const { return at[on_one_line ? 0 : 1]; }
    const Place& w_at() const { return at[on_one_line ? 0 : 2]; }
};

// Where the data ended, for a line read that met no number.
struct DataEnd {
    Place at;
    bool end_mark = false;  // at a byte 26, not at the end of the file
};

void note_text_after_numbers(Findings& findings, std::int32_t k, const Place& text);

// Edge line K the general way, its layout and its malformed numbers noted:
// false when the data ends before its first number.
bool read_unusual_edge_line(Source& s, std::int32_t k, EdgeLine& line, DataEnd& end, Findings& findings);

// Edge line K: a plain line in place, any other by the traced reads.
[[gnu::always_inline]] inline bool read_edge_line(Source& s, std::int32_t k, EdgeLine& line, DataEnd& end,
                                                  Findings& findings) {
    EdgeLineSeen plain;
    if (!s.reader.plain_line(plain)) [[unlikely]]
        return read_unusual_edge_line(s, k, line, end, findings);
    line.a = plain.numbers.a;
    line.b = plain.numbers.b;
    line.w = plain.numbers.c;
    line.at[0] = plain.start;
    if (plain.text.at >= 0) [[unlikely]]
        note_text_after_numbers(findings, k, plain.text);
    return true;
}

struct EdgeScan {
    std::int32_t held = 0;  // the edge lines that hold a number
    bool data_ended = false;
    DataEnd end;
};

// Reads up to COUNT edge lines, handing each that holds a number to
// TAKE(K, LINE); the reading stops where the data ends, since every later
// line reads as 0 0 0.
template <class Take>
EdgeScan read_edge_lines(Source& s, std::int32_t count, Findings& findings, Take take) {
    EdgeScan scan;
    for (std::int32_t k = 1; k <= count; ++k) {
        EdgeLine line;
        if (!read_edge_line(s, k, line, scan.end, findings)) {
            scan.data_ended = true;
            break;
        }
        scan.held = k;
        take(k, line);
    }
    return scan;
}

// Notes what is wrong with edge line K. True when the edge may be in a
// tree: both end points in 1 .. NV, a cost that is not negative, no loop.
bool judge_unusual_edge_line(Findings& findings, const Header& h, std::int32_t k, const EdgeLine& line);

[[gnu::always_inline]] inline bool judge_edge_line(Findings& findings, const Header& h, std::int32_t k,
                                                   const EdgeLine& line) {
    const std::uint32_t points = has_points(h) ? static_cast<std::uint32_t>(h.nv) : 0;
    if (line.malformed == 0 && line.a - 1 < points && line.b - 1 < points && line.w >= 0) [[likely]]
        return line.a != line.b;
    return judge_unusual_edge_line(findings, h, k, line);
}

// What follows the edge lines that the checker reads: text after the last
// one it reads, a byte 26 that hides bytes from it.
void note_after_edge_lines(Source& s, const Header& h, const EdgeScan& scan, Findings& findings);

// Edge lines that the data ends before: they read as 0 0 0.
void note_missing_edge_lines(Findings& findings, const Header& h, std::int32_t held);

// Points that no usable edge joins to point 1: no answer can be accepted.
void note_unjoined_points(Findings& findings, const std::vector<std::int32_t>& unjoined);

// Words shared by the messages: what the checker does.
inline constexpr const char* STOPS = "the checker stops on every run (status 217)";

// A byte 26 at the end of the data with bytes behind it, which the
// checker never reads; only once the file is read no further.
void note_end_mark(Source& s, Role role, const DataEnd& end, Findings& findings);

}  // namespace jury
