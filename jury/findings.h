// What a jury tool found in the two files: one line each, in file order, at
// most SHOWN of a kind per file and a count of the rest. Each shown finding
// keeps its place, the line taken as the one reading pass went by.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "jury/traced_reads.h"

namespace jury {

enum class Role : std::uint8_t { input, answer };
inline constexpr int ROLES = 2;

// What a test can have wrong with it, in groups by what the checker does;
// what each kind means for the test (its group, which is_warning and
// stops_every_run read) and how its count is named stand in the table of
// findings.cpp.
enum class Kind : std::uint8_t {
    malformed_number,
    points_overflow,
    points_above_max,
    edges_above_max,
    end_point_above_65535,
    edge_number_out_of_range,
    named_cost_negative,
    end_point_outside_table,
    cost_negative,
    points_below_one,
    edge_lines_missing,
    end_point_above_points,
    point_not_joined,
    names_no_edge,
    reference_short,
    reference_end_point_apart,
    reference_not_joined,
    reference_cost_differs,
    edge_count_missing,
    token_cut,
    text_after_numbers,
    numbers_span_lines,
    line_cut_short,
    text_after_last_read,
    end_mark,
};
inline constexpr int KINDS = static_cast<int>(Kind::end_mark) + 1;

bool is_warning(Kind k);
// The checker ends every run of the test in a fatal stop.
bool stops_every_run(Kind k);

inline constexpr Place NO_PLACE{};

struct Finding {
    Role role;
    Kind kind;
    Place place;  // the byte to quote, or NO_PLACE: the whole file
    std::string text;
};

class Findings {
public:
    static constexpr std::int64_t SHOWN = 10;

    // TEXT builds the message, only for the findings that are shown: what is
    // kept of a kind is its first SHOWN and a count. True when this one is
    // shown.
    template <class Text>
    bool note(Role role, Kind kind, const Place& place, Text&& text) {
        if (++counts_[index(role)][index(kind)] > SHOWN) return false;
        shown_.push_back({role, kind, place, std::forward<Text>(text)()});
        return true;
    }

    std::int64_t problems() const;
    std::int64_t warnings() const;
    bool any(bool (*which)(Kind)) const;

    // One line each, file by file, in file order; NAMES by role. Only the
    // kinds that WHICH accepts.
    std::vector<std::string> lines(const std::array<const char*, ROLES>& names, bool (*which)(Kind)) const;
    void print(std::FILE* to, const std::array<const char*, ROLES>& names, bool (*which)(Kind)) const;

private:
    static int index(Role r) { return static_cast<int>(r); }
    static int index(Kind k) { return static_cast<int>(k); }

    std::vector<Finding> shown_;
    std::array<std::array<std::int64_t, KINDS>, ROLES> counts_{};
};

bool every_kind(Kind);

// "1 problem", "3 warnings".
std::string counted(std::int64_t n, const char* noun);

// The token a read saw, in double quotes, each byte outside printable ASCII
// (and the backslash and the double quote) as \xHH: a byte order mark shows
// as \xEF\xBB\xBF. A long token shows its first bytes and "...".
std::string shown_token(const TokenSeen& seen);

// A file or test name as the tools print it: each byte below 32 and byte
// 127 as \xHH, so that a name read from a folder cannot forge a line of the
// output or steer a terminal, and a backslash before "x" as \x5C, so that
// every "\x" shown is an escape. Other bytes (UTF-8 names, the backslashes
// of a Windows path) are kept.
std::string shown_name(const std::string& name);

// "the first number", "the 2nd number", "the 11th number": number I + 1.
std::string nth_number(std::size_t i);

// "NAME runs over 255 bytes: ...": what the checker makes of a token it cuts.
std::string cut_text(const std::string& name, const TokenSeen& seen, std::int64_t value);

}  // namespace jury
