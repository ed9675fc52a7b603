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
    std::int64_t nv_at = NO_PLACE;
    std::int64_t ne_at = NO_PLACE;
};

// Reads the first line and notes what is wrong with NV and NE.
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
    std::uint8_t malformed = 0;
    std::int64_t a_at = NO_PLACE;
    std::int64_t b_at = NO_PLACE;
    std::int64_t w_at = NO_PLACE;
};

// One line read of an edge, each number's error taken on its own so that a
// malformed one leaves the rest of the line to be read as the checker's
// scanner would go on.
[[gnu::always_inline]] inline EdgeLine read_edge_line(Source& s) {
    EdgeLine line;
    line.a = textio::read_unsigned(s.file);
    if (!took_number(s)) line.malformed |= MALFORMED_A;
    line.a_at = last_byte(s);
    line.b = textio::read_unsigned(s.file);
    if (!took_number(s)) line.malformed |= MALFORMED_B;
    line.b_at = last_byte(s);
    line.w = textio::read_signed(s.file);
    if (!took_number(s)) line.malformed |= MALFORMED_W;
    line.w_at = last_byte(s);
    textio::skip_line(s.file);
    took_number(s);
    return line;
}

struct EdgeScan {
    std::int32_t line_reads = 0;
    // The last read met the end of the data (or read the numbers 0 0 0 just
    // before it): every later line reads as 0 0 0, so the reading stopped.
    // Whether that read held numbers is the layout's to tell.
    bool ended_at_data_end = false;
    EdgeLine last;
};

// Reads up to COUNT edge lines, handing each but a last one at the end of the
// data to TAKE(K, LINE).
template <class Take>
EdgeScan read_edge_lines(Source& s, std::int32_t count, Take take) {
    EdgeScan scan;
    for (std::int32_t k = 1; k <= count; ++k) {
        const EdgeLine line = read_edge_line(s);
        scan.line_reads = k;
        if ((line.a | line.b | static_cast<std::uint32_t>(line.w) | line.malformed) == 0) [[unlikely]] {
            const bool at_end = textio::at_end_of_data(s.file);
            took_number(s);
            if (at_end) {
                scan.ended_at_data_end = true;
                scan.last = line;
                break;
            }
        }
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

// Edge lines that the data ends before: they read as 0 0 0.
void note_missing_edge_lines(Findings& findings, const Header& h, std::int32_t held);

// Points that no usable edge joins to point 1: no answer can be accepted.
void note_unjoined_points(Findings& findings, const std::vector<std::int32_t>& unjoined);

// Words shared by the messages: what the checker does.
inline constexpr const char* STOPS = "the checker stops on every run (status 217)";

}  // namespace jury
