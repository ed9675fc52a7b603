#include <cstdio>
#include <string>
#include <vector>

#include "jury/commands.h"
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

// The verdict line begins with the two files: in a list of many tests, it
// says which test it is about.
std::string files(const Source& input, const Source& answer) {
    return std::string(input.name) + ", " + answer.name + ": ";
}

int cannot_validate(const Source& input, const Source& answer) {
    std::printf("%snot validated: a file cannot be read\n", files(input, answer).c_str());
    return 2;
}

void print_verdict(const Findings& findings, const Source& input, const Source& answer, const Header& h,
                   const ReferenceCost& cost) {
    const std::int64_t problems = findings.problems(), warnings = findings.warnings();
    std::string line = files(input, answer);
    if (problems > 0) {
        line += "not sound: " + counted(problems, "problem") + ", " + counted(warnings, "warning");
    } else {
        line += counted(h.nv, "point") + ", " + counted(h.ne, "edge") + ", reference cost " + std::to_string(cost.w0) +
                ": sound";
        if (warnings > 0) line += " (" + counted(warnings, "warning") + ")";
    }
    std::puts(line.c_str());
}

struct Judged {
    Header header;
    ReferenceCost cost;
};

// Both files read once, as the checker reads them, and judged.
Judged read_and_judge(Source& input, Source& answer, Findings& findings) {
    const Header header = read_header(input, findings);
    const std::vector<ReferenceNumber> reference = read_reference(answer, reference_count(header), findings);
    NamedEdges named(reference);
    TreeEdges edges(has_points(header) ? header.nv : 0);
    const EdgeScan scan =
        read_edge_lines(input, edge_line_reads(header), findings, [&](std::int32_t k, const EdgeLine& line) {
            if (judge_edge_line(findings, header, k, line)) edges.add(k, line.a, line.b, line.w);
            if (named.names(k)) [[unlikely]]
                named.record(k, line);
        });
    note_after_edge_lines(input, header, scan, findings);
    note_missing_edge_lines(findings, header, scan.held);
    const SpanningTree tree = edges.minimum_spanning_tree();
    if (has_points(header)) note_unjoined_points(findings, tree.unjoined);
    return {header, judge_reference(findings, header, reference, named, scan.held, tree)};
}

}  // namespace

int validate(const char* input_name, const char* answer_name) {
    Source input{input_file, input_name, "the task input"};
    Source answer{answer_file, answer_name, "the reference answer"};
    open_source(input);
    open_source(answer);
    if (!readable(input, answer, false)) return cannot_validate(input, answer);
    Findings findings;
    const Judged judged = read_and_judge(input, answer, findings);
    textio::close(input_file);
    textio::close(answer_file);
    if (!readable(input, answer, true)) return cannot_validate(input, answer);
    findings.print(stdout, {input_name, answer_name}, every_kind);
    print_verdict(findings, input, answer, judged.header, judged.cost);
    return findings.problems() > 0 ? 1 : 0;
}

}  // namespace jury
