#include <cstdio>
#include <string>

#include "jury/commands.h"
#include "jury/spanning_tree.h"
#include "jury/task_input.h"

namespace jury {

namespace {

textio::TextFile input_file;

// What keeps a task from having an answer: a stop of the checker, no points,
// points not joined.
bool bars_an_answer(Kind k) { return stops_every_run(k) || k == Kind::points_below_one || k == Kind::point_not_joined; }

int no_answer(const Findings& findings, const char* input_name) {
    findings.print(stderr, {input_name, ""}, bars_an_answer);
    std::fputs("no answer: nothing is written\n", stderr);
    return 1;
}

// One edge number a line; whether standard output took them is main's to
// tell.
void print_tree(const SpanningTree& tree) {
    std::string text;
    text.reserve(tree.edges.size() * 8);
    for (const std::int32_t edge : tree.edges) {
        text += std::to_string(edge);
        text += '\n';
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int write_answer(const char* input_name) {
    Source input{input_file, input_name, "the task input"};
    if (!open_source(input)) {
        std::fprintf(stderr, "%s: %s\n", input_name, why_unreadable(input, false).c_str());
        return 2;
    }
    Findings findings;
    const Header header = read_header(input, findings);
    TreeEdges edges(has_points(header) ? header.nv : 0);
    const EdgeScan scan =
        read_edge_lines(input, edge_line_reads(header), findings, [&](std::int32_t k, const EdgeLine& line) {
            if (judge_edge_line(findings, header, k, line)) edges.add(k, line.a, line.b, line.w);
        });
    note_missing_edge_lines(findings, header, scan.held);
    textio::close(input_file);
    if (input.failure != 0) {
        std::fprintf(stderr, "%s: %s\n", input_name, why_unreadable(input, true).c_str());
        return 2;
    }
    if (findings.any(bars_an_answer) || !has_points(header)) return no_answer(findings, input_name);
    const SpanningTree tree = edges.minimum_spanning_tree();
    if (!tree.unjoined.empty()) {
        note_unjoined_points(findings, tree.unjoined);
        return no_answer(findings, input_name);
    }
    print_tree(tree);
    // A tree the checker judges by, in a test it may judge wrongly or stop on
    // when a contestant lists a bad edge.
    if (findings.problems() > 0) {
        std::fprintf(stderr, "mstjury: %s is not a sound test (%s): mstjury validate tells why\n", input_name,
                     counted(findings.problems(), "problem").c_str());
    }
    return 0;
}

}  // namespace jury
