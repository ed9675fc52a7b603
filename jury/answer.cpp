#include <cstdio>
#include <string>

#include "jury/commands.h"
#include "jury/new_file.h"
#include "jury/spanning_tree.h"
#include "jury/task_input.h"

namespace jury {

namespace {

textio::TextFile input_file;

// What keeps a task from having an answer: a stop of the checker, no points,
// points not joined.
bool bars_an_answer(Kind k) { return stops_every_run(k) || k == Kind::points_below_one || k == Kind::point_not_joined; }

Answer no_answer(const Findings& findings, const std::string& shown_input) {
    Answer answer{1, "", findings.lines({shown_input.c_str(), ""}, bars_an_answer)};
    answer.notes.push_back("no answer: nothing is written");
    return answer;
}

Answer unreadable(const Source& input, bool opened) {
    return {2, "", {shown_name(input.name) + ": " + why_unreadable(input, opened)}};
}

// One edge number a line.
std::string text_of(const SpanningTree& tree) {
    std::string text;
    text.reserve(tree.edges.size() * 8);
    for (const std::int32_t edge : tree.edges) {
        text += std::to_string(edge);
        text += '\n';
    }
    return text;
}

}  // namespace

Answer make_answer(const char* input_name) {
    Source input{input_file, input_name, "the task input"};
    if (!open_source(input)) return unreadable(input, false);
    Findings findings;
    const Header header = read_header(input, findings);
    TreeEdges edges(has_points(header) ? header.nv : 0);
    const EdgeScan scan =
        read_edge_lines(input, edge_line_reads(header), findings, [&](std::int32_t k, const EdgeLine& line) {
            if (judge_edge_line(findings, header, k, line)) edges.add(k, line.a, line.b, line.w);
        });
    note_missing_edge_lines(findings, header, scan.held);
    textio::close(input_file);
    if (input.failure != 0) return unreadable(input, true);
    const std::string shown_input = shown_name(input_name);
    if (findings.any(bars_an_answer) || !has_points(header)) return no_answer(findings, shown_input);
    const SpanningTree tree = edges.minimum_spanning_tree();
    if (!tree.unjoined.empty()) {
        note_unjoined_points(findings, tree.unjoined);
        return no_answer(findings, shown_input);
    }
    Answer answer{0, text_of(tree), {}};
    // A tree the checker judges by, in a test it may judge wrongly or stop on
    // when a contestant lists a bad edge.
    if (findings.problems() > 0) {
        answer.notes.push_back("mstjury: " + shown_input + " is not a sound test (" +
                               counted(findings.problems(), "problem") + "): mstjury validate tells why");
    }
    return answer;
}

int write_answer(const char* input_name, const char* output_name) {
    Answer answer = make_answer(input_name);
    if (output_name == nullptr) {
        // Whether standard output took the tree is main's to tell.
        std::fwrite(answer.tree.data(), 1, answer.tree.size(), stdout);
    } else if (answer.status == 0) {
        const std::string failure = replace_file(output_name, answer.tree);
        if (!failure.empty()) {
            answer.status = 2;
            answer.notes.push_back("mstjury: " + failure);
        }
    }
    for (const std::string& note : answer.notes) std::fprintf(stderr, "%s\n", note.c_str());
    return answer.status;
}

}  // namespace jury
