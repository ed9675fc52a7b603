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

}  // namespace

int validate(const char* input_name, const char* answer_name) {
    Source input{input_file, input_name};
    Source answer{answer_file, answer_name};
    open_source(input);
    open_source(answer);
    if (!readable(input, answer, false)) return cannot_validate();

    Findings findings;
    const Header header = read_header(input, findings);
    std::vector<ReferenceNumber> reference = read_reference(answer, reference_count(header));
    textio::close(answer_file);
    NamedEdges named(reference);
    TreeEdges edges(has_points(header) ? header.nv : 0, edge_line_reads(header));
    const EdgeScan scan = read_edge_lines(input, edge_line_reads(header), [&](std::int32_t k, const EdgeLine& line) {
        if (judge_edge_line(findings, header, k, line)) edges.add(k, line.a, line.b, line.w);
        if (named.names(k)) named.record(k, line);
    });
    textio::close(input_file);
    if (!readable(input, answer, true)) return cannot_validate();
    const SpanningTree tree = edges.minimum_spanning_tree();

    std::vector<std::int64_t> places = findings.places(Role::input);
    for (const std::int64_t at : {scan.last.a_at, scan.last.b_at, scan.last.w_at})
        if (at != NO_PLACE) places.push_back(at);
    std::sort(places.begin(), places.end());
    const Walk input_walk = walk_task_input(input_name, header, scan, std::move(places), findings);
    if (!walk_readable(input_walk, input_name)) return cannot_validate();
    const auto held = static_cast<std::int32_t>(input_walk.held);
    // The read that met the end of the data held the numbers 0 0 0 after all.
    if (scan.ended_at_data_end && held == scan.line_reads) {
        judge_edge_line(findings, header, held, scan.last);
        if (named.names(held)) named.record(held, scan.last);
    }
    note_missing_edge_lines(findings, header, held);
    if (has_points(header)) note_unjoined_points(findings, tree.unjoined);
    findings.set_lines(Role::input, input_walk.places, input_walk.lines);

    std::vector<std::int64_t> numbers_at;
    for (const ReferenceNumber& n : reference) numbers_at.push_back(n.at);
    const Walk answer_walk =
        walk_reference(answer_name, reference.size(), reference_count(header), std::move(numbers_at), findings);
    if (!walk_readable(answer_walk, answer_name)) return cannot_validate();
    reference.resize(static_cast<std::size_t>(answer_walk.held));
    const ReferenceCost cost = judge_reference(findings, header, reference, named, held, tree);
    findings.set_lines(Role::answer, answer_walk.places, answer_walk.lines);

    findings.print(stdout, {input_name, answer_name}, every_kind);
    print_verdict(findings, header, cost);
    return findings.problems() > 0 ? 1 : 0;
}

}  // namespace jury
