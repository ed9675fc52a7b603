#include <cstdio>
#include <string>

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
bool load(Layout& layout, const char* name) {
    if (layout.load(name)) return true;
    std::printf("%s: cannot be read a second time\n", name);
    return false;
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
    PairTable table(has_points(header) ? header.nv : 0);
    const EdgeScan scan = read_edge_lines(input, edge_line_reads(header), [&](std::int32_t k, const EdgeLine& line) {
        if (judge_edge_line(findings, header, k, line)) table.offer(line.a, line.b, line.w, k);
        if (named.names(k)) named.record(k, line);
    });
    textio::close(input_file);
    if (!readable(input, answer, true)) return cannot_validate();
    const SpanningTree tree = minimum_spanning_tree(table);
    table.release();

    Layout layout;
    if (!load(layout, input_name)) return cannot_validate();
    const std::int32_t held = walk_task_input(layout, header, scan, findings);
    // The read that met the end of the data held the numbers 0 0 0 after all.
    if (scan.ended_at_data_end && held == scan.line_reads) {
        judge_edge_line(findings, header, held, scan.last);
        if (named.names(held)) named.record(held, scan.last);
    }
    note_missing_edge_lines(findings, header, held);
    if (has_points(header)) note_unjoined_points(findings, tree.unjoined);
    resolve_lines(findings, Role::input, layout);

    if (!load(layout, answer_name)) return cannot_validate();
    reference.resize(walk_reference(layout, reference.size(), reference_count(header), findings));
    const ReferenceCost cost = judge_reference(findings, header, reference, named, held, tree);
    resolve_lines(findings, Role::answer, layout);

    findings.print(stdout, {input_name, answer_name}, every_kind);
    print_verdict(findings, header, cost);
    return findings.problems() > 0 ? 1 : 0;
}

}  // namespace jury
