// Whole test sets: a folder of test folders, each holding "input" and
// "answer" (the layout the README's steps make), or a folder of NAME.in and
// NAME.ans pairs (a problem package's data). Both may stand in one folder.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "jury/commands.h"
#include "jury/findings.h"
#include "jury/test_set.h"
#include "textio/textfile.h"

namespace jury {

namespace {

namespace fs = std::filesystem;

bool is_file(const fs::path& p) {
    std::error_code ignored;
    return fs::is_regular_file(p, ignored);
}

}  // namespace

std::vector<Test> tests_in(const std::string& folder) {
    std::vector<Test> tests;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path& p = entry.path();
        std::error_code ignored;
        if (entry.is_directory(ignored) && is_file(p / "input")) {
            tests.push_back({p.generic_string(), (p / "input").generic_string(), (p / "answer").generic_string()});
        } else if (p.extension() == ".in" && entry.is_regular_file(ignored)) {
            fs::path answer = p;
            answer.replace_extension(".ans");
            tests.push_back(
                {(p.parent_path() / p.stem()).generic_string(), p.generic_string(), answer.generic_string()});
        }
    }
    std::sort(tests.begin(), tests.end(), [](const Test& x, const Test& y) { return x.name < y.name; });
    return tests;
}

namespace {

// The checker cuts a file name at 255 bytes; a longer one would name another
// file there than here.
bool names_fit(const Test& t) {
    return t.input.size() <= textio::NAME_MAX_BYTES && t.answer.size() <= textio::NAME_MAX_BYTES;
}

const char* const LONG_NAME = "a file name longer than 255 bytes, which the checker cuts";

void print_indented(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
}

// "3 tests: 2 sound, 1 not sound": the NOUNs counted by status, with WORDS
// for each status.
std::string summary(const std::vector<int>& statuses, const char* noun, const char* const (&words)[3]) {
    std::string line = counted(static_cast<std::int64_t>(statuses.size()), noun);
    const char* separator = ": ";
    for (int status = 0; status < 3; ++status) {
        const auto n = std::count(statuses.begin(), statuses.end(), status);
        if (n == 0) continue;
        line += separator + std::to_string(n) + " " + words[status];
        separator = ", ";
    }
    return line;
}

int worst(const std::vector<int>& statuses) {
    return statuses.empty() ? 0 : *std::max_element(statuses.begin(), statuses.end());
}

int no_tests(const char* folder) {
    std::fprintf(stderr, "mstjury: %s holds no test (a folder with \"input\", or NAME.in)\n", folder);
    return 2;
}

}  // namespace

int validate_set(const char* folder) {
    const std::vector<Test> tests = tests_in(folder);
    if (tests.empty()) return no_tests(folder);
    std::vector<int> statuses;
    for (const Test& t : tests) {
        Outcome outcome{2, "not validated: " + std::string(LONG_NAME), {}};
        if (names_fit(t)) outcome = judge_test(t.input.c_str(), t.answer.c_str());
        std::printf("%s: %s\n", t.name.c_str(), outcome.verdict.c_str());
        print_indented(outcome.lines);
        statuses.push_back(outcome.status);
    }
    static const char* const WORDS[3] = {"sound", "not sound", "not validated"};
    std::printf("%s\n", summary(statuses, "test", WORDS).c_str());
    return worst(statuses);
}

int write_answers(const char* folder) {
    const std::vector<Test> tests = tests_in(folder);
    if (tests.empty()) return no_tests(folder);
    std::vector<int> statuses;
    for (const Test& t : tests) {
        std::error_code error;
        if (fs::exists(fs::path(t.answer), error) || error) continue;
        Answer answer{2, "", {std::string(t.input) + ": " + LONG_NAME}};
        if (names_fit(t)) answer = make_answer(t.input.c_str());
        if (answer.status == 0) {
            std::FILE* out = std::fopen(t.answer.c_str(), "wb");
            const bool written =
                out != nullptr && std::fwrite(answer.tree.data(), 1, answer.tree.size(), out) == answer.tree.size();
            if (out == nullptr || std::fclose(out) != 0 || !written) {
                // A part of a tree would pass for an answer on the next run.
                fs::remove(fs::path(t.answer), error);
                answer.status = 2;
                answer.notes.push_back(t.answer + ": cannot be written");
            }
        }
        if (answer.status == 0)
            std::printf("%s: written\n", t.answer.c_str());
        else
            std::printf("%s: not written\n", t.answer.c_str());
        for (const std::string& note : answer.notes) std::fprintf(stderr, "%s\n", note.c_str());
        statuses.push_back(answer.status);
    }
    static const char* const WORDS[3] = {"written", "not written: no tree",
                                         "not written: a file cannot be read or written"};
    std::printf("%s\n", summary(statuses, "missing answer", WORDS).c_str());
    return worst(statuses);
}

}  // namespace jury
