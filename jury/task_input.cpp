/*
 * Reads the head line and the irregular edge lines of a task input, and turns each departure from
 * the expected form into a finding worded by its effect on the checker. The header comes first,
 * since NV and NE decide how later lines are judged and how many are wanted. Edge lines are then
 * read and judged one by one, and what follows or is missing is settled from the scan's result.
 * Reads move the one position in the Source, so their order must follow the file.
 */
#include "jury/task_input.h"

#include <algorithm>
#include <climits>
#include <string>

namespace jury {

namespace {

// For faults that matter only when an answer lists the edge; STOPS is for those that end every
// run.
const char* const LISTED_217 = "a contestant who lists it ends the run in status 217";

std::string edge(std::int32_t k) { return "edge " + std::to_string(k) + ": "; }

// TYPE brings its own article because it stands right before "32-bit integer", as in "(an unsigned
// 32-bit integer)".
void note_malformed(Findings& findings, const Place& at, const std::string& what, const TokenSeen& seen,
                    const char* type) {
    findings.note(Role::input, Kind::malformed_number, at, [&] {
        return what + " " + shown_token(seen) + " is not a number the checker reads (" + type + " 32-bit integer); " +
               STOPS;
    });
}

// VALUE is what the token was read as. Callers ask this before they test for a malformed number,
// so one token can get both findings.
void note_cut(Findings& findings, const std::string& what, const TokenSeen& seen, std::int64_t value) {
    if (seen.cut) findings.note(Role::input, Kind::token_cut, seen.place, [&] { return cut_text(what, seen, value); });
}

// The branches on NV exclude each other, and their order matters. A malformed NV is read as 0 and
// would otherwise also pass for a count below one. INT_MIN must be caught before the next branch,
// whose message computes h.nv - 1 and would overflow.
void judge_header(Findings& findings, const Header& h, const TokenSeen& nv, const TokenSeen& ne) {
    note_cut(findings, "NV", nv, h.nv);
    if (!h.nv_valid) {
        note_malformed(findings, h.nv_at, "NV", nv, "a signed");
    } else if (h.nv == INT_MIN) {
        findings.note(Role::input, Kind::points_overflow, h.nv_at,
                      [] { return std::string("NV is -2147483648: the checker's NV - 1 overflows, so ") + STOPS; });
    } else if (h.nv < 1) {
        findings.note(Role::input, Kind::points_below_one, h.nv_at, [&] {
            return "NV is " + std::to_string(h.nv) + ", less than one point: the checker expects " +
                   std::to_string(h.nv - 1) + " edges and rejects every answer";
        });
    } else if (h.nv > checker::NV_MAX) {
        findings.note(Role::input, Kind::points_above_max, h.nv_at,
                      [&] { return "NV is " + std::to_string(h.nv) + ", more than 4096 points: " + STOPS; });
    }
    // An empty token means that the data ended before a number. If NE was found only behind a line
    // end, it came from a later line: with "5" and then "1 2 7", NE is 1 and "2 7" is skipped.
    // Both findings point at NV, whose line lacks the number.
    if (nv.size > 0 && ne.size == 0) {
        findings.note(Role::input, Kind::edge_count_missing, nv.place, [] {
            return std::string("NE is missing: the data ends after NV, and the checker reads NE as 0");
        });
    } else if (ne.size > 0 && ne.line_end_before) {
        findings.note(Role::input, Kind::edge_count_missing, nv.place, [&] {
            return "NE is missing from the line of NV: the checker takes the first number of line " +
                   std::to_string(ne.place.line) + " as NE" + (h.ne_valid ? ", " + std::to_string(h.ne) : "") +
                   ", and skips the rest of that line";
        });
    }
    note_cut(findings, "NE", ne, h.ne);
    if (!h.ne_valid) {
        note_malformed(findings, h.ne_at, "NE", ne, "a signed");
    } else if (h.ne > checker::NE_MAX) {
        // A negative NE gets no finding here; it simply asks for no edge lines.
        findings.note(Role::input, Kind::edges_above_max, h.ne_at, [&] {
            return "NE is " + std::to_string(h.ne) + ", more than 8386560 edges: " + STOPS +
                   " when it reaches edge line 8386561";
        });
    }
}

// BIT is the flag set in EdgeLine::malformed. The index in FIELDS is also the index of the read
// and of its place, so the order of the entries must stay A, B, W.
struct Field {
    std::uint8_t bit;
    const char* name;
    const char* type;
};
// The three numbers of an edge line, in reading order.
constexpr Field FIELDS[] = {{MALFORMED_A, "end point A", "an unsigned"},
                            {MALFORMED_B, "end point B", "an unsigned"},
                            {MALFORMED_W, "cost", "a signed"}};

// One finding for each kind of bad end point on the line, naming one or both.
template <class Bad, class Text>
void note_end_points(Findings& findings, Kind kind, std::int32_t k, const EdgeLine& line, Bad bad, Text consequence) {
    const bool bad_a = bad(line.a), bad_b = bad(line.b);
    if (!bad_a && !bad_b) return;
    // When both end points are bad there is one finding, placed at A.
    findings.note(Role::input, kind, bad_a ? line.a_at() : line.b_at(), [&] {
        std::string which;
        if (bad_a && bad_b)
            which = "end points A = " + std::to_string(line.a) + " and B = " + std::to_string(line.b) + " are ";
        else
            which = std::string("end point ") + (bad_a ? "A" : "B") + " = " + std::to_string(bad_a ? line.a : line.b) +
                    " is ";
        return edge(k) + which + consequence();
    });
}

}  // namespace

Header read_header(Source& s, Findings& findings) {
    Header h;
    TokenSeen nv, ne;
    Place text;
    h.nv = s.reader.read_signed(nv);
    note_failure(s);
    h.ne = s.reader.read_signed(ne);
    note_failure(s);
    s.reader.skip_line(text);
    note_failure(s);
    h.nv_valid = !nv.invalid;
    h.ne_valid = !ne.invalid;
    h.nv_at = nv.place;
    h.ne_at = ne.place;
    judge_header(findings, h, nv, ne);
    if (text.at >= 0) {
        findings.note(Role::input, Kind::text_after_numbers, text,
                      [] { return std::string("text after NV and NE; the checker ignores it"); });
    }
    return h;
}

// Shared by the plain path in read_edge_line and the general one below, so both give the same
// words.
void note_text_after_numbers(Findings& findings, std::int32_t k, const Place& text) {
    findings.note(Role::input, Kind::text_after_numbers, text,
                  [&] { return edge(k) + "text after its three numbers; the checker ignores it"; });
}

bool read_unusual_edge_line(Source& s, std::int32_t k, EdgeLine& line, DataEnd& end, Findings& findings) {
    TokenSeen seen;
    // Makes b_at and w_at return their own places instead of A's, since the numbers may stand on
    // different lines.
    line.on_one_line = false;
    Place* const places[] = {&line.at[0], &line.at[1], &line.at[2]};
    int numbers = 0;
    bool spans_lines = false;
    for (int i = 0; i < 3; ++i) {
        std::int64_t value = 0;
        if (i < 2) {
            value = s.reader.read_unsigned(seen);
            (i == 0 ? line.a : line.b) = static_cast<std::uint32_t>(value);
        } else {
            value = line.w = s.reader.read_signed(seen);
        }
        note_failure(s);
        *places[i] = seen.place;
        // Only a line without any number sets END. After a first number, an empty read means a
        // line cut short, which is told below.
        if (seen.size == 0) {
            if (numbers == 0) end = {seen.place, seen.end_mark};
            continue;
        }
        ++numbers;
        // A line end before the first number is no fault of this line; before the second or third
        // it is. "1 2" followed by "7" on the next line sets this at the cost.
        if (i > 0 && seen.line_end_before) spans_lines = true;
        note_cut(findings, edge(k) + "its " + FIELDS[i].name, seen, value);
        if (seen.invalid) {
            line.malformed |= FIELDS[i].bit;
            note_malformed(findings, seen.place, edge(k) + "its " + FIELDS[i].name, seen, FIELDS[i].type);
        }
    }
    Place text;
    s.reader.skip_line(text);
    note_failure(s);
    // No finding here: the caller stops at this line, and note_missing_edge_lines tells of all the
    // absent lines at once.
    if (numbers == 0) return false;
    if (numbers < 3) {
        // Once a read is empty the later ones are too, so numbers - 1 is the index of the last
        // number present.
        findings.note(Role::input, Kind::line_cut_short, *places[numbers - 1], [&] {
            return edge(k) + "the data ends after its " + (numbers == 1 ? "first number" : "second number") +
                   "; the checker reads the rest as 0";
        });
    }
    if (spans_lines) {
        findings.note(Role::input, Kind::numbers_span_lines, line.a_at(), [&] {
            return edge(k) + "its three numbers run over more than one line; the checker reads them as one edge line";
        });
    }
    if (text.at >= 0) note_text_after_numbers(findings, k, text);
    return true;
}

// The end point tests cover ranges that do not overlap, so a point gets at most one finding. With
// NV = 10, 70000 falls under the first, 0 and 5000 under the second, 11 under the third. A and B
// may fall under different ones, which gives two findings.
bool judge_unusual_edge_line(Findings& findings, const Header& h, std::int32_t k, const EdgeLine& line) {
    // The malformed number is noted already, and the value it was read as says nothing about the
    // edge.
    if (line.malformed) return false;
    note_end_points(
        findings, Kind::end_point_above_65535, k, line, [](std::uint32_t p) { return !checker::end_point_fits(p); },
        [&] { return "above 65535: " + std::string(STOPS); });
    note_end_points(
        findings, Kind::end_point_outside_table, k, line,
        [](std::uint32_t p) { return checker::end_point_fits(p) && (p == 0 || p > checker::NV_MAX); },
        [&] { return "outside 1..4096: " + std::string(LISTED_217); });
    if (has_points(h)) {
        const auto nv = static_cast<std::uint32_t>(h.nv);
        note_end_points(
            findings, Kind::end_point_above_points, k, line,
            [nv](std::uint32_t p) { return p > nv && p <= checker::NV_MAX; },
            [&] {
                return "above NV = " + std::to_string(nv) + ": no accepted answer can list edge " + std::to_string(k) +
                       "; is NV right?";
            });
    }
    if (line.w < 0) {
        findings.note(Role::input, Kind::cost_negative, line.w_at(),
                      [&] { return edge(k) + "cost " + std::to_string(line.w) + " is negative: " + LISTED_217; });
    }
    // With an unusable NV, points is 0 and no edge passes. Subtracting 1 wraps an end point 0 to
    // the largest value, so one comparison checks both bounds: with NV = 5, 5 gives 4 and passes,
    // 6 gives 5 and fails. A loop is refused without a finding. TreeEdges::add asks for these same
    // conditions.
    const std::uint32_t points = has_points(h) ? static_cast<std::uint32_t>(h.nv) : 0;
    return line.a - 1 < points && line.b - 1 < points && line.w >= 0 && line.a != line.b;
}

void note_end_mark(Source& s, Role role, const DataEnd& end, Findings& findings) {
    // A byte 26 with nothing behind it hides nothing and gets no finding.
    if (!end.end_mark || !s.reader.bytes_behind_end_mark()) return;
    note_failure(s);
    findings.note(role, Kind::end_mark, end.at,
                  [] { return std::string("a byte 26 ends the data here; the checker reads nothing after it"); });
}

void note_after_edge_lines(Source& s, const Header& h, const EdgeScan& scan, Findings& findings) {
    if (scan.data_ended) {
        note_end_mark(s, Role::input, scan.end, findings);
        return;
    }
    // Text beyond the edge lines that NE asks for, when the checker reads
    // them all.
    if (!h.ne_valid || h.ne > checker::NE_MAX) return;
    // The read only probes for a further token, and its value is dropped. It uses up input, so it
    // must come after the last edge line is taken.
    TokenSeen seen;
    s.reader.read_signed(seen);
    note_failure(s);
    if (seen.size == 0) {
        note_end_mark(s, Role::input, {seen.place, seen.end_mark}, findings);
        return;
    }
    findings.note(Role::input, Kind::text_after_last_read, seen.place, [&] {
        return h.ne > 0 ? "text after edge line " + std::to_string(h.ne) +
                              ", the last that NE asks for; the checker reads none of it"
                        : "text after the first line, and NE = " + std::to_string(h.ne) +
                              " asks for no edge line; the checker reads none of it";
    });
}

void note_missing_edge_lines(Findings& findings, const Header& h, std::int32_t held) {
    // A malformed or negative NE wants no lines, so nothing is missing. A larger NE is capped at
    // the lines the table holds. With NE = 10 and 7 lines held, the message names edges 8..10;
    // with 9 held, it names edge 10 alone, in the singular.
    const std::int32_t wanted = h.ne_valid ? std::min(h.ne, checker::NE_MAX) : 0;
    if (held >= wanted) return;
    findings.note(Role::input, Kind::edge_lines_missing, NO_PLACE, [&] {
        const std::string first = std::to_string(held + 1), last = std::to_string(wanted);
        return "holds " + counted(held, "edge line") + ", but NE is " + std::to_string(h.ne) + ": edge" +
               (held + 1 == wanted ? " " + first + " reads" : "s " + first + ".." + last + " read") +
               " as cost 0 between points 0 and 0, and a contestant who lists " + (held + 1 == wanted ? "it" : "one") +
               " ends the run in status 217";
    });
}

// Each point gets its own finding, without a place, because no single line is at fault.
void note_unjoined_points(Findings& findings, const std::vector<std::int32_t>& unjoined) {
    for (const std::int32_t p : unjoined) {
        findings.note(Role::input, Kind::point_not_joined, NO_PLACE, [&] {
            return "point " + std::to_string(p) +
                   " is not joined to point 1 by edges with both end points in 1..NV and a cost not negative; "
                   "no answer can be accepted";
        });
    }
}

}  // namespace jury
