#include "jury/findings.h"

#include <algorithm>

namespace jury {

namespace {

// What the line after the first SHOWN of a kind counts.
const char* plural_of(Kind k) {
    switch (k) {
        case Kind::malformed_number: return "malformed numbers";
        case Kind::points_overflow:
        case Kind::points_above_max:
        case Kind::points_below_one: return "bad point counts";
        case Kind::edges_above_max: return "bad edge counts";
        case Kind::end_point_above_65535: return "edges with an end point above 65535";
        case Kind::edge_number_out_of_range: return "edge numbers outside 0..8386560";
        case Kind::named_cost_negative: return "named edges of negative cost";
        case Kind::end_point_outside_table: return "edges with an end point 0 or above 4096";
        case Kind::cost_negative: return "edges of negative cost";
        case Kind::edge_lines_missing: return "missing edge lines";
        case Kind::end_point_above_points: return "edges with an end point above NV";
        case Kind::point_not_joined:
        case Kind::reference_not_joined: return "points not joined";
        case Kind::names_no_edge: return "edge numbers that name no edge";
        case Kind::reference_short: return "short references";
        case Kind::reference_cost_differs: return "cost differences";
        case Kind::text_after_numbers: return "lines with text after their numbers";
        case Kind::numbers_span_lines: return "edges whose numbers run over lines";
        case Kind::line_cut_short: return "edge lines cut short";
        case Kind::text_after_last_read: return "texts after the last read";
        case Kind::end_mark: return "bytes 26";
    }
    return "";
}

void print_one(std::FILE* to, const char* name, const Finding& f) {
    std::string line = name;
    if (f.at != NO_PLACE) {
        line += ':';
        line += std::to_string(f.line);
    }
    line += is_warning(f.kind) ? ": warning: " : ": ";
    line += f.text;
    line += '\n';
    std::fputs(line.c_str(), to);
}

}  // namespace

bool is_warning(Kind k) { return k >= Kind::text_after_numbers; }

bool stops_every_run(Kind k) { return k <= Kind::named_cost_negative; }

bool every_kind(Kind) { return true; }

std::string counted(std::int64_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

std::int64_t Findings::problems() const {
    std::int64_t n = 0;
    for (const auto& role : counts_)
        for (int k = 0; k < KINDS; ++k)
            if (!is_warning(static_cast<Kind>(k))) n += role[k];
    return n;
}

std::int64_t Findings::warnings() const {
    std::int64_t n = 0;
    for (const auto& role : counts_)
        for (int k = 0; k < KINDS; ++k)
            if (is_warning(static_cast<Kind>(k))) n += role[k];
    return n;
}

bool Findings::any(bool (*which)(Kind)) const {
    for (const auto& role : counts_)
        for (int k = 0; k < KINDS; ++k)
            if (role[k] > 0 && which(static_cast<Kind>(k))) return true;
    return false;
}

std::vector<std::int64_t> Findings::places(Role role) const {
    std::vector<std::int64_t> at;
    for (const Finding& f : shown_)
        if (f.role == role && f.at != NO_PLACE) at.push_back(f.at);
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

void Findings::set_lines(Role role, const std::vector<std::int64_t>& places, const std::vector<std::int64_t>& lines) {
    for (Finding& f : shown_) {
        if (f.role != role || f.at == NO_PLACE) continue;
        const auto it = std::lower_bound(places.begin(), places.end(), f.at);
        if (it != places.end() && *it == f.at) f.line = lines[it - places.begin()];
    }
}

void Findings::print(std::FILE* to, const std::array<const char*, ROLES>& names, bool (*which)(Kind)) const {
    std::vector<const Finding*> order;
    for (const Finding& f : shown_)
        if (which(f.kind)) order.push_back(&f);
    // A finding without a place is about the whole file: after its lines.
    const auto key = [](const Finding* f) { return std::make_pair(f->role, f->at == NO_PLACE ? INT64_MAX : f->at); };
    std::stable_sort(order.begin(), order.end(), [&](const Finding* x, const Finding* y) { return key(x) < key(y); });
    for (int r = 0; r < ROLES; ++r) {
        const Role role = static_cast<Role>(r);
        for (const Finding* f : order)
            if (f->role == role) print_one(to, names[r], *f);
        for (int k = 0; k < KINDS; ++k) {
            const Kind kind = static_cast<Kind>(k);
            const std::int64_t rest = counts_[r][k] - SHOWN;
            if (rest <= 0 || !which(kind)) continue;
            std::string line = names[r];
            line += is_warning(kind) ? ": warning: " : ": ";
            line += std::to_string(rest) + " more " + plural_of(kind) + " (the first " + std::to_string(SHOWN) +
                    " are listed above)\n";
            std::fputs(line.c_str(), to);
        }
    }
}

}  // namespace jury
