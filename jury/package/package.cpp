// mstjury package TESTS DIR [SAMPLE...]: a problem package in the Kattis /
// DOMjudge format from a folder of tests, written into the new folder DIR:
//
//   problem.yaml                       name, and validation: custom
//   data/sample/NAME.in, NAME.ans      the SAMPLE tests, or the example
//   data/secret/NAME.in, NAME.ans      every other test
//   output_validators/mstcheck/        the checker's Kattis adapter, one C++20
//                                      file, and the build script that makes
//                                      its "run"
//   input_validators/mstjury/          the input validator, one file
//   problem_statement/problem.en.tex   the statement's input and output
//                                      format, the rest marked for the jury
//
// Only sound tests go in: a test that validate finds unsound, or whose input
// is not in the strict form the input validator accepts, is named and no
// package is written.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "jury/commands.h"
#include "jury/findings.h"
#include "jury/test_set.h"

// The input validator's check, compiled in from the very file the package
// ships, so that what mstjury refuses is what the validator rejects.
#define MSTJURY_INPUT_CHECK_ONLY
#include "jury/package/input_validator.cpp"

namespace jury::embedded {
extern const unsigned char KATTIS_ADAPTER[];
extern const std::size_t KATTIS_ADAPTER_SIZE;
extern const unsigned char INPUT_VALIDATOR[];
extern const std::size_t INPUT_VALIDATOR_SIZE;
extern const unsigned char EXAMPLE_INPUT[];
extern const std::size_t EXAMPLE_INPUT_SIZE;
extern const unsigned char EXAMPLE_ANSWER[];
extern const std::size_t EXAMPLE_ANSWER_SIZE;
}  // namespace jury::embedded

namespace jury {

namespace {

namespace fs = std::filesystem;

const char* const BUILD_SCRIPT =
    "#!/bin/sh\n"
    "# Builds the output validator: the checker's Kattis adapter, one C++20 file.\n"
    "exec \"${CXX:-g++}\" -O2 -std=c++20 -o run mstcheck-kattis.cpp\n";

// What only the jury can write is marked in the text itself, where the
// rendered statement shows it: a comment would hide it in a statement
// published unfinished. The limits, written as @NAME@, come from the input
// validator's own constants, so that the statement cannot drift from what
// the tests are held to.
const char* const STATEMENT = R"(\problemname{[JURY: the problem's name]}
% Written by mstjury package. The input and output sections say what the
% package's validators hold the tests and the answers to; the parts marked
% JURY are yours to write.

\textbf{[JURY: the story.]}
Connect all the numbered points of a weighted graph at the least total cost.

\section*{Input}

The first line holds two integers $N_V$ and $N_E$ ($1 \le N_V \le @POINTS_MAX@$,
$0 \le N_E \le @EDGES_MAX@$): the number of points and the number of edges.
Each of the next $N_E$ lines describes an edge by three integers $A$, $B$ and $W$
($1 \le A, B \le N_V$, $0 \le W \le @COST_MAX@$): the edge joins the points $A$ and $B$
and costs $W$. The edges are numbered from $1$ to $N_E$ in the order they are given.
An edge may join a point to itself, and several edges may join the same two points.
The numbers on a line are separated by single spaces. The edges join all the points.

\section*{Output}

Output the numbers of the $N_V - 1$ edges of a spanning tree of the least total cost,
in any order, separated by spaces or line breaks.
If several trees have the least cost, any of them is accepted.

\textbf{[JURY: explain the samples.]}
)";

std::string statement() {
    using namespace mstjury_input::detail;
    std::string text = STATEMENT;
    const std::pair<const char*, std::int64_t> limits[] = {
        {"@POINTS_MAX@", POINTS_MAX}, {"@EDGES_MAX@", EDGES_MAX}, {"@COST_MAX@", COST_MAX}};
    for (const auto& [name, value] : limits) text.replace(text.find(name), std::strlen(name), std::to_string(value));
    return text;
}

// A test as the package names it: its folder's name, or NAME of NAME.in.
std::string short_name(const Test& t) { return fs::path(t.name).filename().generic_string(); }

// The test's reason to stay out of a package, or empty: validate's verdict,
// or what the input validator rejects.
std::string refusal(const Test& t, std::vector<std::string>& lines) {
    if (t.input.size() > 255 || t.answer.size() > 255) return "a file name longer than 255 bytes";
    Outcome outcome = judge_test(t.input.c_str(), t.answer.c_str());
    if (outcome.status != 0) {
        lines = std::move(outcome.lines);
        return outcome.verdict;
    }
    std::FILE* in = std::fopen(t.input.c_str(), "rb");
    if (in == nullptr) return "the task input cannot be read again";
    const mstjury_input::Verdict verdict = mstjury_input::check(in);
    std::fclose(in);
    return verdict.sound ? "" : "the input validator rejects it: " + verdict.why;
}

bool write_file(const fs::path& path, const void* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.close();
    return out.good();
}

bool write_text(const fs::path& path, const std::string& text) { return write_file(path, text.data(), text.size()); }

// The pair NAME.in and NAME.ans in FOLDER, copied from the test.
bool copy_test(const Test& t, const fs::path& folder) {
    std::error_code error;
    const std::string name = short_name(t);
    return fs::copy_file(t.input, folder / (name + ".in"), error) &&
           fs::copy_file(t.answer, folder / (name + ".ans"), error);
}

bool write_validators(const fs::path& dir) {
    std::error_code error;
    const fs::path output = dir / "output_validators" / "mstcheck";
    const fs::path input = dir / "input_validators" / "mstjury";
    if (!fs::create_directories(output, error) || !fs::create_directories(input, error)) return false;
    if (!write_file(output / "mstcheck-kattis.cpp", embedded::KATTIS_ADAPTER, embedded::KATTIS_ADAPTER_SIZE) ||
        !write_text(output / "build", BUILD_SCRIPT) ||
        !write_file(input / "input_validator.cpp", embedded::INPUT_VALIDATOR, embedded::INPUT_VALIDATOR_SIZE))
        return false;
    fs::permissions(output / "build", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
    return !error;
}

bool write_data(const fs::path& dir, const std::vector<Test>& tests, const std::vector<std::string>& samples) {
    std::error_code error;
    const fs::path sample = dir / "data" / "sample", secret = dir / "data" / "secret";
    if (!fs::create_directories(sample, error) || !fs::create_directories(secret, error)) return false;
    if (samples.empty() &&
        (!write_file(sample / "example.in", embedded::EXAMPLE_INPUT, embedded::EXAMPLE_INPUT_SIZE) ||
         !write_file(sample / "example.ans", embedded::EXAMPLE_ANSWER, embedded::EXAMPLE_ANSWER_SIZE)))
        return false;
    for (const Test& t : tests) {
        const bool is_sample = std::find(samples.begin(), samples.end(), short_name(t)) != samples.end();
        if (!copy_test(t, is_sample ? sample : secret)) return false;
    }
    return true;
}

int refuse(const std::string& why) {
    std::fprintf(stderr, "mstjury: %s: no package written\n", why.c_str());
    return 2;
}

// True when DIR does not exist or is an empty folder.
bool free_for_a_package(const fs::path& dir) {
    std::error_code error;
    if (!fs::exists(dir, error)) return !error;
    return fs::is_directory(dir, error) && fs::is_empty(dir, error);
}

}  // namespace

int write_package(const char* tests_folder, const char* dir, const std::vector<std::string>& samples) {
    const std::vector<Test> tests = tests_in(tests_folder);
    if (tests.empty()) return refuse(std::string(tests_folder) + " holds no test");
    if (!free_for_a_package(dir)) return refuse(std::string(dir) + " exists and is not an empty folder");
    std::vector<std::string> names;
    for (const Test& t : tests) {
        if (std::find(names.begin(), names.end(), short_name(t)) != names.end())
            return refuse("two tests of " + std::string(tests_folder) + " are named " + short_name(t));
        names.push_back(short_name(t));
    }
    for (const std::string& s : samples)
        if (std::find(names.begin(), names.end(), s) == names.end())
            return refuse("no test " + s + " in " + std::string(tests_folder) + " to be a sample");
    int refused = 0;
    for (const Test& t : tests) {
        std::vector<std::string> lines;
        const std::string why = refusal(t, lines);
        if (why.empty()) continue;
        ++refused;
        std::printf("%s: not in a package: %s\n", t.name.c_str(), why.c_str());
        for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
    }
    if (refused > 0) {
        std::printf("no package written: %s refused\n", counted(refused, "test").c_str());
        return 1;
    }
    const fs::path root(dir);
    std::error_code error;
    fs::create_directories(root, error);
    if (error ||
        !write_text(root / "problem.yaml", "name: " + root.filename().generic_string() + "\nvalidation: custom\n") ||
        !write_data(root, tests, samples) || !write_validators(root) ||
        !fs::create_directories(root / "problem_statement", error) ||
        !write_text(root / "problem_statement" / "problem.en.tex", statement()))
        return refuse(std::string(dir) + " cannot be written");
    const std::size_t sample_count = samples.empty() ? 1 : samples.size();
    std::printf("%s: a problem package of %s: %zu in data/sample, %zu in data/secret\n", dir,
                counted(static_cast<std::int64_t>(tests.size() + (samples.empty() ? 1 : 0)), "test").c_str(),
                sample_count, tests.size() - samples.size());
    return 0;
}

}  // namespace jury
