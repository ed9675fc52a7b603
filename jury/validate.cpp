#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "jury/commands.h"
#include "jury/layout.h"
#include "jury/reference.h"
#include "jury/spanning_tree.h"
#include "jury/task_input.h"

namespace jury {

namespace {

textio::TextFile input_file;
textio::TextFile answer_file;

// Reports each file that cannot be read; true when both can.
bool readable(const Source& input, const Source& answer, bool opened) {
    for (const Source* s : {&input, &answer})
        if (s->failure != 0) std::printf("%s: %s\n", s->name, why_unreadable(*s, opened).c_str());
    return input.failure == 0 && answer.failure == 0;
}

int cannot_validate() {
    std::puts("not validated: a file cannot be read");
    return 2;
}

// The second look at a file, after the scanner has let it go.
bool walk_readable(const Walk& walk, const char* name) {
    if (!walk.readable) std::printf("%s: cannot be read a second time\n", name);
    return walk.readable;
}

void print_verdict(const Findings& findings, const Header& h, const ReferenceCost& cost) {
    const std::int64_t problems = findings.problems(), warnings = findings.warnings();
    if (problems > 0) {
        std::printf("not sound: %s, %s\n", counted(problems, "problem").c_str(), counted(warnings, "warning").c_str());
        return;
    }
    std::string line = counted(h.nv, "point") + ", " + counted(h.ne, "edge") + ", reference cost " +
                       std::to_string(cost.w0) + ": sound";
    if (warnings > 0) line += " (" + counted(warnings, "warning") + ")";
    std::puts(line.c_str());
}

// What the scanner takes from the two files, read as the checker reads
// them, and the tree of the task.
struct Reading {
    Header header;
    std::vector<ReferenceNumber> reference;
    NamedEdges named;
    EdgeScan scan;
    SpanningTree tree;
};

Reading read_both(Source& input, Source& answer, Findings& findings) {
    Reading r;
    r.header = read_header(input, findings);
    r.reference = read_reference(answer, reference_count(r.header));
    textio::close(answer.file);
    r.named = NamedEdges(r.reference);
    TreeEdges edges(has_points(r.header) ? r.header.nv : 0);
    r.scan = read_edge_lines(input, edge_line_reads(r.header), [&](std::int32_t k, const EdgeLine& line) {
        if (judge_edge_line(findings, r.header, k, line)) edges.add(k, line.a, line.b, line.w);
        if (r.named.names(k)) r.named.record(k, line);
    });
    textio::close(input.file);
    r.tree = edges.minimum_spanning_tree();
    return r;
}

// The task input's layout, and what needs it: the last line read, whether
// edge lines are missing. Returns how many edge lines hold numbers, or -1
// when the file cannot be read again.
std::int32_t judge_layout_of_input(const char* name, Reading& r, Findings& findings) {
    std::vector<std::int64_t> places = findings.places(Role::input);
    for (const std::int64_t at : {r.scan.last.a_at, r.scan.last.b_at, r.scan.last.w_at})
        if (at != NO_PLACE) places.push_back(at);
    std::sort(places.begin(), places.end());
    const Walk walk = walk_task_input(name, r.header, r.scan, std::move(places), findings);
    if (!walk_readable(walk, name)) return -1;
    const auto held = static_cast<std::int32_t>(walk.held);
    // The read that met the end of the data held the numbers 0 0 0 after all.
    if (r.scan.ended_at_data_end && held == r.scan.line_reads) {
        judge_edge_line(findings, r.header, held, r.scan.last);
        if (r.named.names(held)) r.named.record(held, r.scan.last);
    }
    note_missing_edge_lines(findings, r.header, held);
    if (has_points(r.header)) note_unjoined_points(findings, r.tree.unjoined);
    findings.set_lines(Role::input, walk.places, walk.lines);
    return held;
}

// The reference, once its reads that met no number are known.
bool judge_answer(const char* name, Reading& r, std::int32_t held, Findings& findings, ReferenceCost& cost) {
    std::vector<std::int64_t> numbers_at;
    for (const ReferenceNumber& n : r.reference) numbers_at.push_back(n.at);
    const Walk walk =
        walk_reference(name, r.reference.size(), reference_count(r.header), std::move(numbers_at), findings);
    if (!walk_readable(walk, name)) return false;
    r.reference.resize(static_cast<std::size_t>(walk.held));
    cost = judge_reference(findings, r.header, r.reference, r.named, held, r.tree);
    findings.set_lines(Role::answer, walk.places, walk.lines);
    return true;
}

}  // namespace

int validate(const char* input_name, const char* answer_name) {
    Source input{input_file, input_name, "the task input"};
    Source answer{answer_file, answer_name, "the reference answer"};
    open_source(input);
    open_source(answer);
    if (!readable(input, answer, false)) return cannot_validate();
    Findings findings;
    Reading reading = read_both(input, answer, findings);
    if (!readable(input, answer, true)) return cannot_validate();
    const std::int32_t held = judge_layout_of_input(input_name, reading, findings);
    ReferenceCost cost;
    if (held < 0 || !judge_answer(answer_name, reading, held, findings, cost)) return cannot_validate();
    findings.print(stdout, {input_name, answer_name}, every_kind);
    print_verdict(findings, reading.header, cost);
    return findings.problems() > 0 ? 1 : 0;
}

}  // namespace jury
