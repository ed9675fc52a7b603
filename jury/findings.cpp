/*
 * Sorts the kinds of findings into problems and warnings, and turns the findings gathered on a
 * test into lines for the jury. One table gives each kind its group and its plural, and the
 * predicates, the totals and the report all look there. A report draws on two stores: shown_ has
 * the findings printed in full, counts_ the number for each role and kind, from which the "more"
 * lines come. Callers choose what is reported by passing a predicate on the kind. The remaining
 * functions make the pieces of text that messages are built from, such as quoted tokens, escaped
 * names and ordinals.
 */
#include "jury/findings.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace jury {

namespace {

// What a kind of finding means for the test.
enum class Group : std::uint8_t {
    stops_every_run,   // the checker stops on every run
    contestant_stops,  // a contestant can end the run in status 217
    judged_wrongly,    // the checker judges wrongly, the reference is no tree, or no answer can be accepted
    warning,           // the checker judges rightly
};

// A row of the table. Of the groups, the code here tests only for warning and stops_every_run; the
// other two both count as problems that do not hide later findings.
struct KindInfo {
    Kind kind;
    Group group;
    const char* plural;  // what the line after the first SHOWN counts
};

// Moving a row to or from the warning group changes the prefix of its lines and whether problems()
// or warnings() counts it. Kinds may share a plural, as the first two rows for point counts do,
// yet each kind still gets its own "more" line.
constexpr KindInfo KIND_TABLE[] = {
    {Kind::malformed_number, Group::stops_every_run, "malformed numbers"},
    {Kind::points_overflow, Group::stops_every_run, "bad point counts"},
    {Kind::points_above_max, Group::stops_every_run, "bad point counts"},
    {Kind::edges_above_max, Group::stops_every_run, "bad edge counts"},
    {Kind::end_point_above_65535, Group::stops_every_run, "edges with an end point above 65535"},
    {Kind::edge_number_out_of_range, Group::stops_every_run, "edge numbers outside 0..8386560"},
    {Kind::named_cost_negative, Group::stops_every_run, "named edges of negative cost"},
    {Kind::end_point_outside_table, Group::contestant_stops, "edges with an end point 0 or above 4096"},
    {Kind::cost_negative, Group::contestant_stops, "edges of negative cost"},
    {Kind::points_below_one, Group::judged_wrongly, "bad point counts"},
    {Kind::edge_lines_missing, Group::judged_wrongly, "missing edge lines"},
    {Kind::end_point_above_points, Group::warning, "edges with an end point above NV"},
    {Kind::point_not_joined, Group::judged_wrongly, "points not joined"},
    {Kind::names_no_edge, Group::judged_wrongly, "edge numbers that name no edge"},
    {Kind::reference_short, Group::judged_wrongly, "short references"},
    {Kind::reference_end_point_apart, Group::judged_wrongly, "reference edges with an end point outside 1..NV"},
    {Kind::reference_not_joined, Group::judged_wrongly, "points not joined"},
    {Kind::reference_cost_differs, Group::judged_wrongly, "cost differences"},
    {Kind::edge_count_missing, Group::warning, "first lines without NE"},
    {Kind::token_cut, Group::warning, "numbers cut at 255 bytes"},
    {Kind::text_after_numbers, Group::warning, "lines with text after their numbers"},
    {Kind::numbers_span_lines, Group::warning, "edges whose numbers run over lines"},
    {Kind::line_cut_short, Group::warning, "edge lines cut short"},
    {Kind::text_after_last_read, Group::warning, "texts after the last read"},
    {Kind::end_mark, Group::warning, "bytes 26"},
};

// Evaluated at compile time. The size is compared first, so the loop cannot read past the table's
// end.
constexpr bool table_in_kind_order() {
    if (std::size(KIND_TABLE) != KINDS) return false;
    for (int k = 0; k < KINDS; ++k)
        if (static_cast<int>(KIND_TABLE[k].kind) != k) return false;
    return true;
}
static_assert(table_in_kind_order(), "one row for each kind, in the order of the enum");

// Indexes the table by the enum's value without a search, which is right only while row k
// describes kind k, as the assertion above ensures.
const KindInfo& info(Kind k) { return KIND_TABLE[static_cast<int>(k)]; }

// A negative place.at marks a finding about the whole file, so its line has the name alone with no
// line number.
std::string line_of(const char* name, const Finding& f) {
    std::string line = name;
    if (f.place.at >= 0) {
        line += ':';
        line += std::to_string(f.place.line);
    }
    line += is_warning(f.kind) ? ": warning: " : ": ";
    line += f.text;
    return line;
}

}  // namespace

bool is_warning(Kind k) { return info(k).group == Group::warning; }

bool stops_every_run(Kind k) { return info(k).group == Group::stops_every_run; }

bool every_kind(Kind) { return true; }

// Only 1 takes the bare noun: 0 gives "0 edges". NOUN must be one whose plural just adds an s.
std::string counted(std::int64_t n, const char* noun) { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }

namespace {

// Writes a byte as \x and two hex digits: 26 is 1 * 16 + 10 and gives \x1A.
void append_escaped(std::string& text, unsigned char b) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    text += "\\x";
    text += HEX[b >> 4];
    text += HEX[b & 15];
}

}  // namespace

// The limit of 40 is on the token's bytes, not on the characters printed, as an escaped byte takes
// four. A token of 41 bytes shows 40 and then the dots. Quotes and backslashes inside are escaped
// too, so the closing quote and the escapes cannot be mistaken.
std::string shown_token(const TokenSeen& seen) {
    constexpr std::int32_t SHOWN_BYTES = 40;
    std::string text = "\"";
    for (std::int32_t i = 0; i < seen.size && i < SHOWN_BYTES; ++i) {
        const unsigned char b = seen.bytes[i];
        if (b >= 33 && b <= 126 && b != '\\' && b != '"')
            text += static_cast<char>(b);
        else
            append_escaped(text, b);
    }
    if (seen.size > SHOWN_BYTES) text += "...";
    return text + "\"";
}

std::string shown_name(const std::string& name) {
    std::string text;
    text.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        // A backslash is escaped only before an x. A name that really contains the four characters
        // \x0A comes out as \x5Cx0A, while a newline byte comes out as \x0A, so the two stay
        // distinct; other backslashes and bytes from 128 up are left readable.
        const bool starts_an_escape = b == '\\' && i + 1 < name.size() && name[i + 1] == 'x';
        if (b < 32 || b == 127 || starts_an_escape)
            append_escaped(text, b);
        else
            text += static_cast<char>(b);
    }
    return text;
}

std::string nth_number(std::size_t i) {
    const std::size_t n = i + 1;
    if (n == 1) return "the first number";
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" in every hundred: 111 % 100 is 11 and gives 111th, while 121 % 100
    // is 21 and gives 121st.
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1) suffix = "st";
        if (n % 10 == 2) suffix = "nd";
        if (n % 10 == 3) suffix = "rd";
    }
    return "the " + std::to_string(n) + suffix + " number";
}

// VALUE is used only when the token is not marked invalid.
std::string cut_text(const std::string& name, const TokenSeen& seen, std::int64_t value) {
    return name + " runs over 255 bytes: the checker reads its first 255 bytes " +
           (seen.invalid ? "as a malformed number" : "as " + std::to_string(value)) +
           ", and reads on from its 256th byte";
}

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

// Looks at the counts and not at shown_, and stops at the first kind that occurred and that WHICH
// accepts.
bool Findings::any(bool (*which)(Kind)) const {
    for (const auto& role : counts_)
        for (int k = 0; k < KINDS; ++k)
            if (role[k] > 0 && which(static_cast<Kind>(k))) return true;
    return false;
}

namespace {

// After a stop of every run, the checker judges nothing: whether the points
// are joined and the reference is a minimum tree was judged on what the
// reading left, and follows from the stop. What the files hold (NV, the
// edge lines there are) stands on its own.
bool follows_a_stop(Kind k) {
    switch (k) {
        case Kind::point_not_joined:
        case Kind::names_no_edge:
        case Kind::reference_short:
        case Kind::reference_end_point_apart:
        case Kind::reference_not_joined:
        case Kind::reference_cost_differs: return true;
        default: return false;
    }
}

}  // namespace

// Builds the report role by role: the findings shown in full, then for each kind how many more
// there were. When a stop of every run is among them, the kinds that follow from it are left out
// and summed up in one last line.
std::vector<std::string> Findings::lines(const std::array<const char*, ROLES>& names, bool (*which)(Kind)) const {
    const Finding* stop = nullptr;
    // Picks the stop with the lowest role, and the earliest kept among equals because the
    // comparison is strict. A stop that WHICH rejects hides nothing.
    for (const Finding& f : shown_)
        if (stops_every_run(f.kind) && which(f.kind) && (stop == nullptr || f.role < stop->role)) stop = &f;
    auto listed = [&](Kind k) { return which(k) && (stop == nullptr || !follows_a_stop(k)); };
    std::vector<const Finding*> order;
    for (const Finding& f : shown_)
        if (listed(f.kind)) order.push_back(&f);
    // A finding without a place is about the whole file: after its lines.
    const auto key = [](const Finding* f) {
        // Pairs compare by role first and then by offset; the largest offset puts findings without
        // a place last within their role. The sort is stable, so findings at the same place keep
        // the order they were recorded in.
        return std::make_pair(f->role, f->place.at < 0 ? INT64_MAX : f->place.at);
    };
    std::stable_sort(order.begin(), order.end(), [&](const Finding* x, const Finding* y) { return key(x) < key(y); });
    std::vector<std::string> lines;
    for (int r = 0; r < ROLES; ++r) {
        const Role role = static_cast<Role>(r);
        for (const Finding* f : order)
            if (f->role == role) lines.push_back(line_of(names[r], *f));
        for (int k = 0; k < KINDS; ++k) {
            const Kind kind = static_cast<Kind>(k);
            // counts_ includes the findings already printed, so SHOWN + 3 of a kind leaves 3 more,
            // and SHOWN or fewer leaves no line.
            const std::int64_t rest = counts_[r][k] - SHOWN;
            if (rest <= 0 || !listed(kind)) continue;
            std::string line = names[r];
            line += is_warning(kind) ? ": warning: " : ": ";
            line += std::to_string(rest) + " more " + info(kind).plural + " (the first " + std::to_string(SHOWN) +
                    " are listed above)";
            lines.push_back(std::move(line));
        }
    }
    if (stop != nullptr) {
        std::int64_t following = 0;
        std::string kinds;
        for (int k = 0; k < KINDS; ++k) {
            const Kind kind = static_cast<Kind>(k);
            const std::int64_t n = counts_[0][k] + counts_[1][k];
            if (n == 0 || !which(kind) || !follows_a_stop(kind)) continue;
            following += n;
            // Two kinds share "points not joined", and this test names it once: 2 of one and 3 of
            // the other give "5 more problems (points not joined)".
            if (kinds.find(info(kind).plural) == std::string::npos)
                kinds += (kinds.empty() ? "" : ", ") + std::string(info(kind).plural);
        }
        if (following > 0)
            lines.push_back(std::string(names[index(stop->role)]) +
                            ": what follows from the stop above is not listed: " + counted(following, "more problem") +
                            " (" + kinds + ")");
    }
    return lines;
}

void Findings::print(std::FILE* to, const std::array<const char*, ROLES>& names, bool (*which)(Kind)) const {
    for (const std::string& line : lines(names, which)) {
        std::fputs(line.c_str(), to);
        std::fputc('\n', to);
    }
}

}  // namespace jury
