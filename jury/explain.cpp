#include "jury/explain.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <numeric>
#include <utility>

#include "checker/driver.h"
#include "checker/graph.h"
#include "checker/reference_fault.h"
#include "checker/state.h"
#include "checker/tree_paths.h"
#include "jury/findings.h"
#include "jury/point_groups.h"
#include "jury/source.h"
#include "jury/spanning_tree.h"
#include "textio/runtime.h"

namespace jury {

namespace {

using checker::VerdictKind;

// The pass runs with the points of the adapters: 1 on success.
constexpr char POINTS[] = "1";
// A group's points shown, at most; the rest counted.
constexpr std::size_t GROUP_POINTS_SHOWN = 12;
// Groups shown in full, at most; the rest counted.
constexpr std::size_t GROUPS_SHOWN = 6;

// The pass's end: longjmp back out of halt, whose state the tool reads next.
std::jmp_buf pass_end;
std::int32_t pass_status = -1;
textio::InProcessPass pass;
// The listings that the judging took, in their order, as many as the
// checker keeps (every listing of a list whose count can be right), and how
// many it took: the checker's own record (state.h).
std::vector<std::int32_t> listings;
std::int64_t listings_read = 0;
// The pass read the whole task: the table pass takes the table before it
// reads the edge lines, and closes the task input and the reference answer
// once both are read.
bool task_read = false;

[[noreturn]] void on_finish(std::int32_t status) {
    pass_status = status;
    std::longjmp(pass_end, 1);
}

void close_files_left_open() {
    checker::State& s = checker::state;
    for (textio::TextFile* f : {&s.F0, &s.F1, &s.F2})
        if (f->state != textio::FileState::closed) textio::close(*f);
    textio::take_io_error();
}

// The checker's pass on the three files, to its end.
void run_pass(const char* input, const char* output, const char* answer) {
    static const char* arguments[4];
    arguments[0] = POINTS;
    arguments[1] = input;
    arguments[2] = output;
    arguments[3] = answer;
    pass.arguments = arguments;
    pass.count = 4;
    pass.finish = on_finish;
    textio::in_process_pass = &pass;
    if (setjmp(pass_end) == 0) checker::run();
    textio::in_process_pass = nullptr;
    const checker::State& s = checker::state;
    listings_read = s.NT;
    listings.assign(s.listed, s.listed + std::min<std::int64_t>(s.NT, checker::LISTINGS_MAX));
    task_read = s.E != nullptr && s.F0.state == textio::FileState::closed && s.F2.state == textio::FileState::closed &&
                s.NV >= 1 && s.NV <= checker::NV_MAX;
    close_files_left_open();
}

std::string verdict_line(const checker::Verdict& v) {
    std::string line = std::to_string(v.points) + checker::POINTS_SEPARATOR;
    const checker::VerdictText& text = checker::text_of(v.kind);
    checker::fill_holes(
        text.utf8, text.utf8_size, v, [&line](char c) { line += c; },
        [&line](const checker::VerdictNumber& n) {
            char digits[checker::NUMBER_MAX_BYTES];
            line.append(digits, static_cast<std::size_t>(checker::write_decimal(n, digits)));
        });
    return line;
}

// The stop's diagnostic, line by line, as the checker's stop kept it.
std::vector<std::string> diagnostic_lines(const textio::Stop* stop) {
    std::vector<std::string> lines;
    if (stop == nullptr) return lines;
    for (std::int32_t i = 0; i < stop->line_count; ++i)
        lines.emplace_back(stop->lines[i].bytes, static_cast<std::size_t>(stop->lines[i].size));
    return lines;
}

// What each verdict means for the jury, by kind.
struct VerdictMeaning {
    VerdictKind kind;
    int status;  // explain's status: whose files are at fault
    const char* meaning;
};

constexpr VerdictMeaning VERDICT_MEANINGS[] = {
    {VerdictKind::input_missing, 2, "the task input does not exist: the jury's or the judge's fault; mend the test"},
    {VerdictKind::output_missing, 0, "the contestant output does not exist: the contestant's (no output)"},
    {VerdictKind::answer_missing, 2, "the reference answer does not exist: write it with mstjury answer"},
    {VerdictKind::input_unopenable, 2,
     "the task input cannot be opened (held for writing, a device, a link elsewhere): mend the test"},
    {VerdictKind::output_unopenable, 0,
     "the contestant output cannot be opened: not a regular file, or still held for writing"},
    {VerdictKind::answer_unopenable, 2, "the reference answer cannot be opened: mend the test"},
    {VerdictKind::read_error, 0, "a token of the contestant output is not a 32-bit integer: the contestant's"},
    {VerdictKind::invalid_edge, 0, "a listed number names no edge of the task: the contestant's"},
    {VerdictKind::edge_count, 0, "a spanning tree has one edge less than the points: the contestant's"},
    {VerdictKind::cost, 0, "the listed edges cost other than the reference: the contestant's"},
    {VerdictKind::point_unreachable, 0, "the listed edges do not join every point: the contestant's"},
    {VerdictKind::accepted, 0, "accepted"},
};

constexpr bool verdict_meanings_in_kind_order() {
    std::int32_t i = 0;
    for (const VerdictMeaning& m : VERDICT_MEANINGS)
        if (static_cast<std::int32_t>(m.kind) != i++) return false;
    return i == checker::VERDICT_KINDS;
}
static_assert(verdict_meanings_in_kind_order(), "one meaning per verdict kind, in the kind's order");

// What a stop means for the jury: the first row whose kind (and, for a file
// error, whose number) matches.
struct StopMeaning {
    const char* kind;
    std::int32_t number;  // -1: any
    const char* meaning;
};

constexpr StopMeaning STOP_MEANINGS[] = {
    {checker::REFERENCE_KIND, -1,
     "the jury's reference answer is wrong, not the contestant: mend it (mstjury answer writes a minimum spanning "
     "tree) and judge again"},
    {textio::RANGE_KIND, -1,
     "bad jury data: the task input or the reference answer breaks a limit of the checker (mstjury validate names "
     "it)"},
    {textio::OVERFLOW_KIND, -1, "bad jury data: a sum the checker adds up does not fit (mstjury validate names it)"},
    {textio::IN_OUT_KIND, platform::io::INVALID_INPUT,
     "a malformed number in the task input or the reference answer (mstjury validate names it)"},
    {textio::IN_OUT_KIND, platform::io::TOO_MANY_OPEN_FILES,
     "the system ran out of file descriptors: not the test's fault; run again"},
    {textio::OUT_OF_MEMORY_KIND, -1, "the memory ran out: not the test's fault; run again with more"},
    {textio::IN_OUT_KIND, -1, "a file error: mend the files or their names"},
};

const char* stop_meaning() {
    const textio::Stop* stop = textio::stop_given();
    if (stop != nullptr)
        for (const StopMeaning& m : STOP_MEANINGS)
            if (std::strcmp(m.kind, stop->kind) == 0 && (m.number < 0 || m.number == stop->number)) return m.meaning;
    return "a stop that the checker's own checks do not name: a fault of the system or of the checker";
}

// A listing that the checker judges by itself: a contestant stopped the
// checker by listing an edge it cannot judge.
constexpr char LISTING_STOPS[] =
    "a listed edge that the checker cannot judge (a negative cost, an end point outside 1 .. 4096): the test lets a "
    "contestant stop the checker; mstjury validate names the edge lines";

// "the first listing", "the 2nd listing": listing I + 1.
std::string nth_listing(std::size_t i) {
    std::string n = nth_number(i);
    return n.replace(n.size() - 6, 6, "listing");
}

FactEdge task_edge(std::int32_t k) {
    const checker::EDGE e = checker::edge(k);
    return {k, e.A, e.B, e.W};
}

std::string shown_edge(const FactEdge& e) {
    return "edge " + std::to_string(e.k) + " (" + std::to_string(e.a) + "-" + std::to_string(e.b) + ", cost " +
           std::to_string(e.w) + ")";
}

// The edges of the task that a tree of points 1 .. NV can use.
bool usable(const FactEdge& e, std::int32_t nv) {
    const auto inside = [nv](std::uint32_t p) { return p >= 1 && p <= static_cast<std::uint32_t>(nv); };
    return inside(e.a) && inside(e.b) && e.a != e.b && e.w >= 0;
}

// Union-find over the point numbers an edge may name, 0 .. NV_MAX.
// A forest of edges, rooted, for the paths between its points.
class Forest {
public:
    explicit Forest(const std::vector<FactEdge>& edges) : up_(checker::NV_MAX + 1), depth_(checker::NV_MAX + 1, -1) {
        std::vector<std::vector<const FactEdge*>> around(static_cast<std::size_t>(checker::NV_MAX) + 1);
        for (const FactEdge& e : edges) {
            around[e.a].push_back(&e);
            around[e.b].push_back(&e);
        }
        for (std::int32_t root = 1; root <= checker::NV_MAX; ++root) {
            if (depth_[root] >= 0 || around[root].empty()) continue;
            depth_[root] = 0;
            std::vector<std::int32_t> todo{root};
            while (!todo.empty()) {
                const std::int32_t p = todo.back();
                todo.pop_back();
                for (const FactEdge* e : around[p]) {
                    const std::int32_t q =
                        static_cast<std::int32_t>(e->a == static_cast<std::uint32_t>(p) ? e->b : e->a);
                    if (depth_[q] >= 0) continue;
                    depth_[q] = depth_[p] + 1;
                    up_[q] = {p, *e};
                    todo.push_back(q);
                }
            }
        }
    }

    // The edges on the path between A and B, which the forest joins.
    std::vector<FactEdge> path(std::int32_t a, std::int32_t b) const {
        std::vector<FactEdge> from_a, from_b;
        while (a != b) {
            if (depth_[a] >= depth_[b]) {
                from_a.push_back(up_[a].second);
                a = up_[a].first;
            } else {
                from_b.push_back(up_[b].second);
                b = up_[b].first;
            }
        }
        from_a.insert(from_a.end(), from_b.rbegin(), from_b.rend());
        return from_a;
    }

private:
    std::vector<std::pair<std::int32_t, FactEdge>> up_;
    std::vector<std::int32_t> depth_;
};

// The exchange that saves most: an edge of the task against the heaviest
// edge of TREE, a spanning tree, on the path between its end points, of
// higher cost; of equal savings the edge of the smaller number. None when
// TREE is a minimum spanning tree.
std::optional<Exchange> best_exchange(const Explanation& e, const std::vector<FactEdge>& tree) {
    static checker::TreePaths paths;
    std::vector<std::int32_t> numbers;
    for (const FactEdge& t : tree) numbers.push_back(t.k);
    paths.build(e.nv, numbers.data(), [](std::int32_t k) { return checker::edge(k); });
    std::int32_t heaviest_in_tree = -1;
    for (const FactEdge& t : tree) heaviest_in_tree = std::max(heaviest_in_tree, t.w);
    std::optional<Exchange> best;
    for (std::int32_t k = 1; k <= checker::state.E_LAST; ++k) {
        const FactEdge unused = task_edge(k);
        // No path of the tree is heavier than its heaviest edge: an edge
        // that cannot save more than the best so far needs no question.
        const std::int64_t most_it_saves = std::int64_t{heaviest_in_tree} - unused.w;
        if (most_it_saves <= 0 || (best && most_it_saves <= static_cast<std::int64_t>(best->saving))) continue;
        if (!usable(unused, e.nv)) continue;
        const checker::PathEdge most =
            paths.heaviest(static_cast<std::uint16_t>(unused.a), static_cast<std::uint16_t>(unused.b));
        if (most.w <= unused.w) continue;
        const std::uint64_t saving = static_cast<std::uint64_t>(most.w) - static_cast<std::uint64_t>(unused.w);
        if (!best || saving > best->saving) best = Exchange{unused, task_edge(most.k), saving};
    }
    return best;
}

std::string shown_exchange(const char* whose, const Exchange& x) {
    return std::string("exchange: unused ") + shown_edge(x.unused) + " replaces " + whose + " " +
           shown_edge(x.replaced) + ", the heaviest on the path between points " + std::to_string(x.unused.a) +
           " and " + std::to_string(x.unused.b) + " in that tree: saves " + std::to_string(x.saving);
}

std::string shown_group(const std::vector<std::int32_t>& points) {
    std::string text = "{";
    for (std::size_t i = 0; i < points.size() && i < GROUP_POINTS_SHOWN; ++i) {
        if (i > 0) text += ",";
        text += std::to_string(points[i]);
    }
    if (points.size() > GROUP_POINTS_SHOWN) text += ",...";
    return text + "} (" + counted(static_cast<std::int64_t>(points.size()), "point") + ")";
}

// The facts of a listing of the right kind of numbers, judged to its end.
class ListingFacts {
public:
    explicit ListingFacts(Explanation& e) : e_(e) {}

    void add() {
        const bool whole = listings_read == static_cast<std::int64_t>(listings.size());
        if (!whole) return;
        find_cycle();
        find_groups();
        if (e_.groups.size() == 1 && e_.cycle.empty() && e_.listed.size() + 1 == static_cast<std::size_t>(e_.nv)) {
            const bool minimum = e_.minimum_cost && e_.listed_cost && *e_.listed_cost == *e_.minimum_cost;
            const std::optional<Exchange> x = minimum ? std::nullopt : best_exchange(e_, e_.listed);
            if (x) {
                e_.exchange = x;
                e_.facts.push_back(shown_exchange("listed", *x));
            } else {
                e_.facts.push_back("the listed edges are a minimum spanning tree");
            }
        }
    }

private:
    // The first listing that closes a cycle with the listings before it,
    // and that cycle: an edge listed twice closes one of two listings, a
    // loop one of its own.
    void find_cycle() {
        PointGroups groups(checker::NV_MAX);
        for (std::size_t i = 0; i < e_.listed.size(); ++i) {
            const FactEdge& e = e_.listed[i];
            if (groups.join(static_cast<std::int32_t>(e.a), static_cast<std::int32_t>(e.b))) continue;
            const std::vector<FactEdge> before(e_.listed.begin(), e_.listed.begin() + static_cast<std::ptrdiff_t>(i));
            e_.cycle = e.a == e.b ? std::vector<FactEdge>{}
                                  : Forest(before).path(static_cast<std::int32_t>(e.a), static_cast<std::int32_t>(e.b));
            e_.cycle.push_back(e);
            std::string line = "cycle: listed edges";
            for (std::size_t j = 0; j < e_.cycle.size(); ++j) line += (j == 0 ? " " : ", ") + shown_edge(e_.cycle[j]);
            line += "; " + nth_listing(i) + ", " + shown_edge(e) +
                    ", closes it (which edge looks extra depends on the order of the listing)";
            e_.facts.push_back(line);
            return;
        }
    }

    // The groups of points 1 .. NV that the listed edges make (through
    // points above NV too, as the checker joins them), and the cheapest edge
    // of the task between two of them.
    void find_groups() {
        PointGroups groups(checker::NV_MAX);
        for (const FactEdge& e : e_.listed) groups.join(static_cast<std::int32_t>(e.a), static_cast<std::int32_t>(e.b));
        std::vector<std::int32_t> index(static_cast<std::size_t>(checker::NV_MAX) + 1, -1);
        for (std::int32_t p = 1; p <= e_.nv; ++p) {
            std::int32_t& g = index[static_cast<std::size_t>(groups.lead_of(p))];
            if (g < 0) {
                g = static_cast<std::int32_t>(e_.groups.size());
                e_.groups.emplace_back();
            }
            e_.groups[static_cast<std::size_t>(g)].push_back(p);
        }
        const std::int32_t first = groups.lead_of(1);
        for (std::int32_t p = 1; p <= e_.nv; ++p)
            if (groups.lead_of(p) != first) e_.unreached.push_back(p);
        if (e_.groups.size() < 2) return;
        std::string line = "groups: " + std::to_string(e_.groups.size()) + ":";
        for (std::size_t i = 0; i < e_.groups.size() && i < GROUPS_SHOWN; ++i)
            line += (i == 0 ? " " : ", ") + shown_group(e_.groups[i]);
        if (e_.groups.size() > GROUPS_SHOWN)
            line += ", and " + counted(static_cast<std::int64_t>(e_.groups.size() - GROUPS_SHOWN), "more group");
        e_.facts.push_back(line);
        for (std::int32_t k = 1; k <= e_.ne && k <= checker::NE_MAX; ++k) {
            const FactEdge t = task_edge(k);
            if (!usable(t, e_.nv)) continue;
            if (groups.lead_of(static_cast<std::int32_t>(t.a)) == groups.lead_of(static_cast<std::int32_t>(t.b)))
                continue;
            if (!e_.cheapest_between_groups || t.w < e_.cheapest_between_groups->w) e_.cheapest_between_groups = t;
        }
        if (e_.cheapest_between_groups) {
            const FactEdge& c = *e_.cheapest_between_groups;
            e_.facts.push_back("cheapest edge between two groups: " + shown_edge(c) + ", joining the group of point " +
                               std::to_string(c.a) + " to that of point " + std::to_string(c.b));
        } else {
            e_.facts.push_back("no edge of the task joins two groups: no listing can join every point");
        }
    }

    Explanation& e_;
};

// The reference as the checker read it, against a minimum spanning tree.
void add_reference_facts(Explanation& e, const SpanningTree& minimum) {
    checker::State& s = checker::state;
    const auto edge_of = [](std::int32_t k) { return checker::edge(k); };
    checker::PointGroups groups;
    const checker::ReferenceFinding f = checker::spanning_tree_fault(e.nv, e.ne, s.reference_numbers, edge_of, groups);
    for (std::int32_t i = 0; i < e.nv - 1; ++i) {
        const std::int32_t k = s.reference_numbers[i];
        if (k >= 1 && k <= e.ne) e.reference.push_back(task_edge(k));
    }
    switch (f.fault) {
        case checker::ReferenceFault::no_edge:
            e.reference_fault = "the reference is no spanning tree: its " +
                                nth_number(static_cast<std::size_t>(f.number - 1)).substr(4) + " is " +
                                (f.edge == 0 ? std::string("0 or missing") : std::to_string(f.edge)) +
                                ", not an edge 1 .. " + std::to_string(e.ne);
            break;
        case checker::ReferenceFault::end_point_apart:
            e.reference_fault = "the reference is no spanning tree: its " + shown_edge(task_edge(f.edge)) +
                                " has an end point outside 1 .. " + std::to_string(e.nv);
            break;
        case checker::ReferenceFault::points_apart:
            e.reference_fault = "the reference is no spanning tree: its edges do not join point " +
                                std::to_string(f.point) + " to point 1";
            break;
        case checker::ReferenceFault::none:
        case checker::ReferenceFault::costs_more:
            if (minimum.unjoined.empty() && s.W0 > minimum.cost) {
                e.reference_fault = "the reference is no minimum spanning tree: it costs " + std::to_string(s.W0) +
                                    ", a minimum spanning tree " + std::to_string(minimum.cost);
                e.reference_exchange = best_exchange(e, e.reference);
            }
            break;
    }
    if (e.reference_fault.empty()) return;
    e.facts.push_back("jury's fault: " + e.reference_fault);
    if (e.reference_exchange) e.facts.push_back("jury's fault: " + shown_exchange("reference", *e.reference_exchange));
}

// The token where the listing stopped being a list of edges: the contestant
// output read once more, by the same rules, up to it.
void add_token_fact(Explanation& e, const char* output) {
    textio::TextFile& file = checker::state.F1;
    Source s{file, output, "the contestant output"};
    if (!open_source(s)) return;
    TokenSeen seen;
    // The listing that stopped the list was not counted.
    const std::int64_t index = listings_read;
    for (std::int64_t i = 0; i <= index; ++i) s.reader.read_signed(seen);
    note_failure(s);
    textio::close(file);
    if (s.failure != 0) return;
    TokenFact t;
    t.number = index + 1;
    t.line = seen.place.line;
    t.offset = seen.place.at;
    if (seen.size > 0) t.shown = shown_token(seen);
    e.token = t;
    std::string line = "token: " + nth_listing(static_cast<std::size_t>(index)) + ", ";
    line +=
        seen.size > 0
            ? t.shown
            : std::string(
                  "none (the data ends after a byte below 33 that the end test does not pass over, and a 0 is read)");
    line += ", line " + std::to_string(t.line) + ", byte offset " + std::to_string(t.offset);
    e.facts.push_back(line);
}

void add_costs(Explanation& e, const SpanningTree& minimum, bool listing_judged) {
    e.reference_cost = checker::state.W0;
    if (minimum.unjoined.empty()) e.minimum_cost = minimum.cost;
    std::string line = "costs: ";
    line += e.minimum_cost
                ? "minimum " + std::to_string(*e.minimum_cost)
                : "no spanning tree (" + counted(static_cast<std::int64_t>(minimum.unjoined.size()), "point") +
                      " that no usable edge joins to point 1)";
    line += ", reference " + std::to_string(*e.reference_cost);
    if (listing_judged && listings_read == static_cast<std::int64_t>(listings.size())) {
        std::uint64_t listed = 0;
        for (const FactEdge& f : e.listed) listed += static_cast<std::uint64_t>(std::max(f.w, 0));
        e.listed_cost = listed;
        line += ", listed " + std::to_string(listed);
    }
    e.facts.push_back(line);
}

// The facts of a pass that read the whole task.
void add_graph_facts(Explanation& e, const char* output, bool listing_judged) {
    const checker::State& s = checker::state;
    e.graph_known = true;
    TreeEdges edges(e.nv);
    for (std::int32_t k = 1; k <= s.E_LAST; ++k) {
        const FactEdge t = task_edge(k);
        if (usable(t, e.nv)) edges.add(k, t.a, t.b, t.w);
    }
    const SpanningTree minimum = edges.minimum_spanning_tree();
    const checker::Verdict* v = checker::given_verdict();
    const bool token_verdict =
        v != nullptr && (v->kind == VerdictKind::read_error || v->kind == VerdictKind::invalid_edge);
    for (const std::int32_t k : listings) e.listed.push_back(task_edge(k));
    add_costs(e, minimum, listing_judged && !token_verdict);
    if (listing_judged && !token_verdict) ListingFacts(e).add();
    if (e.nv >= 2) add_reference_facts(e, minimum);
    if (pass_status == 0 && token_verdict) add_token_fact(e, output);
}

}  // namespace

Explanation explain_test(const char* input, const char* output, const char* answer) {
    run_pass(input, output, answer);
    Explanation e;
    const checker::State& s = checker::state;
    e.checker_status = pass_status;
    e.nv = s.NV;
    e.ne = s.NE;
    if (pass_status == 0) {
        const checker::Verdict& v = *checker::given_verdict();
        e.verdict = verdict_line(v);
        const VerdictMeaning& m = VERDICT_MEANINGS[static_cast<std::int32_t>(v.kind)];
        e.status = m.status;
        e.meaning = m.meaning;
        if (task_read) add_graph_facts(e, output, v.kind >= VerdictKind::edge_count);
    } else {
        const textio::Stop* stop = textio::stop_given();
        e.diagnostic = diagnostic_lines(stop);
        e.verdict = e.diagnostic.size() >= 2 ? e.diagnostic[1] : "the checker stopped with no diagnostic";
        const bool by_listing =
            task_read && listings_read > 0 && stop != nullptr &&
            std::strcmp(stop->kind, checker::REFERENCE_KIND) != 0 &&
            (std::strcmp(stop->kind, textio::RANGE_KIND) == 0 || std::strcmp(stop->kind, textio::OVERFLOW_KIND) == 0);
        e.meaning = by_listing ? LISTING_STOPS : stop_meaning();
        e.status = 1;
        const bool reference_stop = stop != nullptr && std::strcmp(stop->kind, checker::REFERENCE_KIND) == 0;
        if (task_read) add_graph_facts(e, output, reference_stop);
        // The listing that stopped the run was counted before its edge was
        // judged.
        if (by_listing) {
            std::string line = "stopped at " + nth_listing(static_cast<std::size_t>(listings_read - 1));
            if (listings_read <= checker::LISTINGS_MAX) line += ", " + shown_edge(task_edge(listings.back()));
            e.facts.insert(e.facts.begin(), line);
        }
    }
    if (!e.reference_fault.empty()) e.status = std::max(e.status, 1);
    return e;
}

}  // namespace jury
