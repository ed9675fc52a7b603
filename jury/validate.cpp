/*
 * Judges one test, the task input together with its reference answer, and gives status 0 when it
 * is sound, 1 for problems and 2 when a file cannot be read. The header decides how much of the
 * answer and how many edge lines are read; the edge lines then feed both a spanning tree and the
 * record of the edges the answer names. The two file objects are shared by every call, so tests
 * are judged one after another, and each call closes what it opened before it returns.
 */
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

// Each file that cannot be read, a line; true when both can.
bool readable(const Source& input, const Source& answer, bool opened, std::vector<std::string>& lines) {
    // Both files are looked at before the result is formed, so two unreadable files give two
    // lines.
    for (const Source* s : {&input, &answer})
        if (s->failure != 0) lines.push_back(shown_name(s->name) + ": " + why_unreadable(*s, opened));
    return input.failure == 0 && answer.failure == 0;
}

Outcome cannot_validate(std::vector<std::string> lines) {
    return {2, "not validated: a file cannot be read", std::move(lines)};
}

std::string verdict(const Findings& findings, const Header& h, const ReferenceCost& cost) {
    const std::int64_t problems = findings.problems(), warnings = findings.warnings();
    // Warnings alone do not fail a test: with no problems and two warnings the line still says
    // sound, with the warnings in parentheses.
    if (problems > 0) return "not sound: " + counted(problems, "problem") + ", " + counted(warnings, "warning");
    std::string line = counted(h.nv, "point") + ", " + counted(h.ne, "edge") + ", reference cost " +
                       std::to_string(cost.w0) + ": sound";
    if (warnings > 0) line += " (" + counted(warnings, "warning") + ")";
    return line;
}

struct Judged {
    Header header;
    ReferenceCost cost;
};

// Both files read once, as the checker reads them, and judged.
Judged read_and_judge(Source& input, Source& answer, Findings& findings) {
    const Header header = read_header(input, findings);
    // The answer is read between the header, which gives the count of its numbers, and the edge
    // lines, so that named already knows which lines to record as they pass.
    const std::vector<ReferenceNumber> reference = read_reference(answer, reference_count(header), findings);
    NamedEdges named(reference);
    TreeEdges edges(has_points(header) ? header.nv : 0);
    const EdgeScan scan =
        read_edge_lines(input, edge_line_reads(header), findings, [&](std::int32_t k, const EdgeLine& line) {
            // A line that is refused for the tree is still recorded when the answer names it, so
            // judge_reference gets it too.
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

Outcome judge_test(const char* input_name, const char* answer_name) {
    Source input{input_file, input_name, "the task input"};
    Source answer{answer_file, answer_name, "the reference answer"};
    open_source(input);
    open_source(answer);
    std::vector<std::string> lines;
    if (!readable(input, answer, false, lines)) {
        // Only a file that did open is closed here.
        if (input.failure == 0) textio::close(input_file);
        if (answer.failure == 0) textio::close(answer_file);
        return cannot_validate(std::move(lines));
    }
    Findings findings;
    const Judged judged = read_and_judge(input, answer, findings);
    textio::close(input_file);
    textio::close(answer_file);
    // A failure may also come up during the reading, so both files are checked again; the findings
    // are then dropped, since they may rest on part of the data.
    if (!readable(input, answer, true, lines)) return cannot_validate(std::move(lines));
    const std::string shown_input = shown_name(input_name), shown_answer = shown_name(answer_name);
    return {findings.problems() > 0 ? 1 : 0, verdict(findings, judged.header, judged.cost),
            findings.lines({shown_input.c_str(), shown_answer.c_str()}, every_kind)};
}

int validate(const char* input_name, const char* answer_name) {
    const Outcome outcome = judge_test(input_name, answer_name);
    for (const std::string& line : outcome.lines) std::puts(line.c_str());
    // The verdict line begins with the two files: in a list of many tests,
    // it says which test it is about.
    std::printf("%s, %s: %s\n", shown_name(input_name).c_str(), shown_name(answer_name).c_str(),
                outcome.verdict.c_str());
    return outcome.status;
}

}  // namespace jury
