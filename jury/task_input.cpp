#include "jury/task_input.h"

#include <algorithm>
#include <climits>
#include <string>

namespace jury {

namespace {

const char* const LISTED_217 = "a contestant who lists it ends the run in status 217";

std::string edge(std::int32_t k) { return "edge " + std::to_string(k) + ": "; }

void judge_header(Findings& findings, const Header& h) {
    if (!h.nv_valid) {
        findings.note(Role::input, Kind::malformed_number, h.nv_at, [] {
            return std::string("NV is not a number the checker reads (a signed 32-bit integer); ") + STOPS;
        });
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
    if (!h.ne_valid) {
        findings.note(Role::input, Kind::malformed_number, h.ne_at, [] {
            return std::string("NE is not a number the checker reads (a signed 32-bit integer); ") + STOPS;
        });
    } else if (h.ne > checker::NE_MAX) {
        findings.note(Role::input, Kind::edges_above_max, h.ne_at, [&] {
            return "NE is " + std::to_string(h.ne) + ", more than 8386560 edges: " + STOPS +
                   " when it reaches edge line 8386561";
        });
    }
}

void note_malformed(Findings& findings, std::int32_t k, const EdgeLine& line) {
    struct Field {
        std::uint8_t bit;
        std::int64_t at;
        const char* what;
    };
    const Field fields[] = {{MALFORMED_A, line.a_at, "end point A is not a number the checker reads (an unsigned"},
                            {MALFORMED_B, line.b_at, "end point B is not a number the checker reads (an unsigned"},
                            {MALFORMED_W, line.w_at, "cost is not a number the checker reads (a signed"}};
    for (const Field& f : fields) {
        if (!(line.malformed & f.bit)) continue;
        findings.note(Role::input, Kind::malformed_number, f.at,
                      [&] { return edge(k) + "its " + f.what + " 32-bit integer); " + STOPS; });
    }
}

// One finding for each kind of bad end point on the line, naming one or both.
template <class Bad, class Text>
void note_end_points(Findings& findings, Kind kind, std::int32_t k, const EdgeLine& line, Bad bad, Text consequence) {
    const bool bad_a = bad(line.a), bad_b = bad(line.b);
    if (!bad_a && !bad_b) return;
    findings.note(Role::input, kind, bad_a ? line.a_at : line.b_at, [&] {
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
    h.nv = textio::read_signed(s.file);
    h.nv_valid = took_number(s);
    h.nv_at = last_byte(s);
    h.ne = textio::read_signed(s.file);
    h.ne_valid = took_number(s);
    h.ne_at = last_byte(s);
    textio::skip_line(s.file);
    took_number(s);
    judge_header(findings, h);
    return h;
}

bool judge_unusual_edge_line(Findings& findings, const Header& h, std::int32_t k, const EdgeLine& line) {
    if (line.malformed) {
        note_malformed(findings, k, line);
        return false;
    }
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
                return "above NV = " + std::to_string(nv) +
                       ": the checker takes the edge without that point, so answers that list it are judged "
                       "wrongly";
            });
    }
    if (line.w < 0) {
        findings.note(Role::input, Kind::cost_negative, line.w_at,
                      [&] { return edge(k) + "cost " + std::to_string(line.w) + " is negative: " + LISTED_217; });
    }
    const std::uint32_t points = has_points(h) ? static_cast<std::uint32_t>(h.nv) : 0;
    return line.a - 1 < points && line.b - 1 < points && line.w >= 0 && line.a != line.b;
}

void note_missing_edge_lines(Findings& findings, const Header& h, std::int32_t held) {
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
