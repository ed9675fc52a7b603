// mstjury package [--format 2025-09] TESTS DIR [SAMPLE...]: a problem
// package from a folder of tests, written into the new folder DIR. In the
// legacy format, which problemtools and DOMjudge read:
//
//   problem.yaml                       name, and validation: custom
//   data/sample/NAME.in, NAME.ans      the SAMPLE tests, or the smallest test
//   data/secret/NAME.in, NAME.ans      every other test
//   output_validators/mstcheck/        the checker's Kattis adapter, one C++20
//                                      file, and the build script that makes
//                                      its "run"
//   input_validators/mstjury/          the input validator, one file
//   problem_statement/problem.en.tex   the statement's input and output
//                                      format, the rest marked for the jury
//
// In the 2025-09 format, the only one that the latest BAPCtools takes: the
// same in output_validator/ and statement/, problem.yaml with the format's
// version, the type and a new uuid, an input validator that takes LF line
// ends alone (the format's rule for every text file), and checker tests
// drawn by mstgen's generator: data/valid_output (the minimum tree in
// another order, another tree of the same cost) and data/invalid_output (a
// heavier tree, a cycle, a forest, an extra edge).
//
// Only sound tests go in: a test that validate finds unsound, or whose input
// is not in the strict form the input validator accepts, or a file of which
// cannot be read, is named and no package is written. Each file is written
// beside its name and renamed into place (jury/new_file.h), each folder made
// anew; when a step fails, what was made is removed again.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "jury/commands.h"
#include "jury/findings.h"
#include "jury/new_file.h"
#include "jury/planted_outputs.h"
#include "jury/random_task.h"
#include "jury/source.h"
#include "jury/test_set.h"
#include "platform/platform.h"
#include "platform/tool_names.h"

// The input validator's check, compiled in from the very file the package
// ships, so that what mstjury refuses is what the validator rejects.
#define MSTJURY_INPUT_CHECK_ONLY
#include "jury/package/input_validator.cpp"

namespace jury::embedded {
extern const unsigned char KATTIS_ADAPTER[];
extern const std::size_t KATTIS_ADAPTER_SIZE;
extern const unsigned char INPUT_VALIDATOR[];
extern const std::size_t INPUT_VALIDATOR_SIZE;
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

struct Refusal {
    int status = 0;   // 1 not sound or not strict, 2 a file cannot be read
    std::string why;  // empty when the test goes in
    std::vector<std::string> lines;
};

// What differs between the two formats.
struct Layout {
    const char* output_validator;
    const char* statement;
    bool lf_only;
    bool checker_tests;
};
constexpr Layout LEGACY{"output_validators/mstcheck", "problem_statement", false, false};
constexpr Layout FORMAT_2025_09{"output_validator", "statement", true, true};

// The test's reason to stay out of a package: validate's verdict, or what
// the input validator rejects.
Refusal refusal(const Test& t, const Layout& layout) {
    constexpr auto NAME_MAX = static_cast<std::size_t>(platform::NAME_MAX_BYTES);
    if (t.input.size() > NAME_MAX || t.answer.size() > NAME_MAX) return {2, "a file name longer than 255 bytes", {}};
    Outcome outcome = judge_test(t.input.c_str(), t.answer.c_str());
    if (outcome.status != 0) return {outcome.status, outcome.verdict, std::move(outcome.lines)};
    std::FILE* in = platform::open_stream(t.input.c_str());
    if (in == nullptr) return {2, "the task input cannot be read again", {}};
    const mstjury_input::Verdict verdict = mstjury_input::check(in, !layout.lf_only);
    std::fclose(in);
    if (verdict.sound) return {};
    return {1, "the input validator rejects it: " + verdict.why, {}};
}

// The folders and files of a package, each made anew and remembered, so that
// a package that cannot be finished leaves nothing behind.
class PackageWriter {
public:
    explicit PackageWriter(const fs::path& root) : root_(root.lexically_normal()) {
        // "p/" names the folder p; its missing parents are counted from p.
        if (!root_.has_filename()) root_ = root_.parent_path();
    }
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    // The root: made with the parents it lacks when it is not there, else
    // kept as the empty folder it was found.
    bool make_root(bool exists) {
        if (exists) return true;
        std::vector<fs::path> missing;
        std::error_code error;
        for (fs::path p = root_; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
            missing.push_back(p);
            if (p == p.parent_path()) break;
        }
        for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
            if (!fs::create_directory(*p, error)) return failed(*p, "cannot be made: " + error.message());
            made_.push_back(*p);
        }
        return true;
    }

    // A folder below the root that was not there: one that stands there
    // already was put there by another, and nothing goes through it.
    bool folder(const fs::path& relative) {
        std::error_code error;
        const fs::path path = root_ / relative;
        if (fs::create_directory(path, error)) {
            made_.push_back(path);
            return true;
        }
        return failed(path, error ? "cannot be made: " + error.message() : "stands there already");
    }

    bool file(const fs::path& relative, std::string_view bytes, bool executable = false) {
        NewFile out;
        const fs::path path = root_ / relative;
        if (!out.begin(path.generic_string()) || !out.write(bytes)) return failed(out.why());
        if (executable) {
            std::error_code error;
            fs::permissions(out.beside(), fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add, error);
            if (error) return failed(path, "cannot be made executable: " + error.message());
        }
        return committed(out, path);
    }

    // A copy of the file FROM, read as the checker opens it: a regular file
    // shared with other readers.
    bool copy(const fs::path& relative, const std::string& from) {
        std::uint16_t code = 0;
        const platform::Handle in = platform::open_for_reading(from.c_str(), code);
        if (in == platform::NO_HANDLE) return failed(from, "cannot be opened: " + meaning_of(code));
        NewFile out;
        const fs::path path = root_ / relative;
        bool ok = out.begin(path.generic_string());
        std::vector<unsigned char> block(std::size_t{1} << 20);
        while (ok) {
            const std::int32_t n = platform::read(in, block.data(), static_cast<std::int32_t>(block.size()), code);
            if (code != 0 || n == 0) break;
            ok = out.write(std::string_view(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(n)));
        }
        platform::close(in);
        if (!ok) return failed(out.why());
        if (code != 0) return failed(from, "cannot be read: " + meaning_of(code));
        return committed(out, path);
    }

    // Everything made, removed, files first: the package is not there.
    void undo() {
        std::error_code ignored;
        for (auto made = made_.rbegin(); made != made_.rend(); ++made) fs::remove(*made, ignored);
        made_.clear();
    }

    const std::string& why() const { return why_; }

private:
    bool committed(NewFile& out, const fs::path& path) {
        if (!out.commit()) return failed(out.why());
        made_.push_back(path);
        return true;
    }
    bool failed(const std::string& why) {
        why_ = why;
        return false;
    }
    bool failed(const fs::path& path, const std::string& reason) {
        return failed(shown_name(path.generic_string()) + ": " + reason);
    }

    fs::path root_;
    std::vector<fs::path> made_;
    std::string why_;
};

// The folders of RELATIVE that are not there, each made anew.
bool folders_to(PackageWriter& out, const fs::path& relative) {
    fs::path made;
    for (const fs::path& part : relative) {
        made /= part;
        if (!out.folder(made)) return false;
    }
    return true;
}

const char* const LF_ONLY_LINES =
    "// Written for the 2025-09 package format, whose text files end their lines in LF\n"
    "// alone: a task input with CR LF line ends is rejected.\n"
    "#define MSTJURY_LF_ONLY\n";

bool write_validators(PackageWriter& out, const Layout& layout) {
    const fs::path checker = layout.output_validator;
    std::string validator(reinterpret_cast<const char*>(embedded::INPUT_VALIDATOR), embedded::INPUT_VALIDATOR_SIZE);
    if (layout.lf_only) validator = LF_ONLY_LINES + validator;
    return folders_to(out, checker) &&
           out.file(checker / "mstcheck-kattis.cpp",
                    {reinterpret_cast<const char*>(embedded::KATTIS_ADAPTER), embedded::KATTIS_ADAPTER_SIZE}) &&
           out.file(checker / "build", BUILD_SCRIPT, true) && out.folder("input_validators") &&
           out.folder("input_validators/mstjury") &&
           out.file("input_validators/mstjury/input_validator.cpp", validator);
}

// A checker test: a drawn task, its minimum tree as the answer, and an
// output that the output validator must accept or reject.
struct CheckerTest {
    const char* folder;
    const char* name;
    Graph task;
    std::vector<std::uint32_t> output;
};

std::string edge_list(std::vector<std::uint32_t> edges, bool ascending) {
    if (ascending) std::sort(edges.begin(), edges.end());
    std::string text;
    for (const std::uint32_t k : edges) text += std::to_string(k) + "\n";
    return text;
}

// The shape of the drawn tasks: small enough to read, with ties (so that a
// second minimum tree is there), a repeated edge and a loop.
Shape checker_test_shape() {
    Shape s;
    s.points = 8;
    s.pairs = 14;
    s.cost_max = 20;
    s.cost_values = 3;
    s.repeats = 2;
    s.loops = 1;
    return s;
}

// The first seed whose task gives every output; the same tests on every run.
std::vector<CheckerTest> drawn_checker_tests() {
    for (std::uint64_t seed = 1;; ++seed) {
        Random rng(seed);
        Graph g = random_graph(checker_test_shape(), rng);
        const std::vector<std::uint32_t> tree = kruskal(g);
        const RootedTree rooted(g, tree);
        std::vector<std::uint32_t> second, heavier, cycle;
        Graph planted = g;
        if (!second_minimum_tree(g, tree, rooted, rng, second) || !heavier_tree(g, tree, rooted, rng, heavier) ||
            !plant_disconnected(planted, tree, rooted, rng, cycle))
            continue;
        std::vector<std::uint32_t> reordered = tree, forest = tree, extra = tree;
        shuffle(reordered, rng);
        if (reordered == tree) std::reverse(reordered.begin(), reordered.end());
        forest.pop_back();
        for (std::uint32_t k = 1; k <= g.edges.size() && extra.size() == tree.size(); ++k)
            if (std::find(tree.begin(), tree.end(), k) == tree.end()) extra.push_back(k);
        return {{"valid_output", "minimum-tree-reordered", g, reordered},
                {"valid_output", "another-minimum-tree", g, second},
                {"invalid_output", "heavier-tree", g, heavier},
                {"invalid_output", "cycle", planted, cycle},
                {"invalid_output", "forest", g, forest},
                {"invalid_output", "extra-edge", g, extra}};
    }
}

bool write_checker_tests(PackageWriter& out) {
    if (!out.folder("data/valid_output") || !out.folder("data/invalid_output")) return false;
    for (const CheckerTest& t : drawn_checker_tests()) {
        const fs::path base = fs::path("data") / t.folder / t.name;
        const std::vector<std::uint32_t> tree = kruskal(t.task);
        fs::path in = base, ans = base, output = base;
        if (!out.file(in += ".in", task_text(t.task)) || !out.file(ans += ".ans", edge_list(tree, true)) ||
            !out.file(output += ".out", edge_list(t.output, false)))
            return false;
    }
    return true;
}

// A version 4 uuid, as the 2025-09 format asks of a new problem.
std::string new_uuid() {
    std::random_device random;
    unsigned char bytes[16];
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    for (int i = 0; i < 16; ++i) {
        static constexpr char HEX[] = "0123456789abcdef";
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += HEX[bytes[i] >> 4];
        text += HEX[bytes[i] & 15];
    }
    return text;
}

std::string yaml_quoted(const std::string& name);

std::string problem_yaml(const std::string& name, const Layout& layout) {
    if (!layout.checker_tests) return "name: " + yaml_quoted(name) + "\nvalidation: custom\n";
    return "problem_format_version: 2025-09\ntype: pass-fail\nname: " + yaml_quoted(name) + "\nuuid: " + new_uuid() +
           "\n";
}

bool write_data(PackageWriter& out, const std::vector<Test>& tests, const std::vector<std::string>& samples) {
    // No samples, no data/sample: problemtools takes an empty one for an error.
    if (!out.folder("data") || (!samples.empty() && !out.folder("data/sample")) || !out.folder("data/secret"))
        return false;
    for (const Test& t : tests) {
        const std::string name = short_name(t);
        const bool is_sample = std::find(samples.begin(), samples.end(), name) != samples.end();
        const std::string part = is_sample ? "data/sample/" : "data/secret/";
        if (!out.copy(part + name + ".in", t.input) || !out.copy(part + name + ".ans", t.answer)) return false;
    }
    return true;
}

// With no sample named, the test whose input is the shortest (the first by
// name of those) is the sample, where another test stays secret; a single
// test stays secret, and there is no sample. A package holds the jury's
// tests only: a sample of its own would be judged as one of them.
std::vector<std::string> samples_taken(const std::vector<Test>& tests, const std::vector<std::string>& named,
                                       std::string& said) {
    if (!named.empty()) return named;
    if (tests.size() < 2) {
        said = "no sample named, and the only test stays secret: there is no data/sample";
        return {};
    }
    const Test* smallest = nullptr;
    std::uintmax_t smallest_size = 0;
    for (const Test& t : tests) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(platform::file_path(t.input.c_str()), error);
        if (!error && (smallest == nullptr || size < smallest_size)) smallest = &t, smallest_size = size;
    }
    if (smallest == nullptr) smallest = &tests.front();
    said = "no sample named: the smallest test, " + shown_name(short_name(*smallest)) +
           ", is the sample (name the samples after the package folder to choose them)";
    return {short_name(*smallest)};
}

int refuse(const std::string& why) {
    std::fprintf(stderr, "mstjury: %s: no package written\n", why.c_str());
    return 2;
}

// True when DIR does not exist or is an empty folder.
bool free_for_a_package(const fs::path& dir, bool& exists) {
    std::error_code error;
    exists = fs::exists(dir, error);
    if (!exists) return !error;
    return fs::is_directory(dir, error) && fs::is_empty(dir, error);
}

// The package folder's own name, as problem.yaml gives it: "p/" is p, "." is
// the current folder's name, a link is named by what it leads to.
std::string real_name(const char* dir) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::absolute(dir, error), error);
    if (error) path = fs::absolute(dir, error).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    return path.filename().generic_string();
}

// One code point of TEXT from AT on, moving AT past it; -1 for a byte that
// begins no well-formed UTF-8 sequence.
std::int32_t next_code_point(const std::string& text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at++);
    if (first < 0x80) return first;
    const int more = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC2 ? 1 : -1;
    if (more < 0 || first > 0xF4 || at + static_cast<std::size_t>(more) > text.size()) return -1;
    std::int32_t c = first & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        if ((byte(at) & 0xC0) != 0x80) return -1;
        c = (c << 6) | (byte(at++) & 0x3F);
    }
    const std::int32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    return c < smallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) ? -1 : c;
}

// What keeps NAME from standing in a YAML single-quoted scalar as itself:
// a byte that is no UTF-8, a character YAML does not print (a control), or
// one it reads as a line break, which the scalar folds into a space.
bool fits_problem_yaml(const std::string& name) {
    if (name.empty()) return false;
    for (std::size_t at = 0; at < name.size();) {
        const std::int32_t c = next_code_point(name, at);
        const bool printable =
            (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
        if (!printable || c == 0x2028 || c == 0x2029 || c == 0xFEFF) return false;
    }
    return true;
}

// A YAML single-quoted scalar: every character stands for itself but the
// quote, written twice. Whatever the name (p3: x, #1, yes, 007), it is read
// as that string.
std::string yaml_quoted(const std::string& name) {
    std::string text = "'";
    for (const char c : name) text += c == '\'' ? "''" : std::string(1, c);
    return text + "'";
}

// problemtools' verifyproblem takes a package whose folder is named of a-z
// and 0-9 only; the package is written all the same.
void note_short_name(const std::string& name) {
    const bool plain =
        std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
    if (!plain)
        std::fprintf(stderr,
                     "mstjury: note: problemtools' verifyproblem wants a package folder named of a-z and 0-9 only, "
                     "not %s\n",
                     shown_name(name).c_str());
}

// The refusal of the samples named: each must be a test, named once.
std::string samples_refusal(const std::vector<std::string>& samples, const std::vector<std::string>& names,
                            const char* tests_folder) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::string& s = samples[i];
        if (std::find(names.begin(), names.end(), s) == names.end())
            return "no test " + shown_name(s) + " in " + shown_name(tests_folder) + " to be a sample";
        if (std::find(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(i), s) !=
            samples.begin() + static_cast<std::ptrdiff_t>(i))
            return "the sample " + shown_name(s) + " is named twice";
    }
    return "";
}

// Each test refused, named with why; the worst status of them, 0 when all
// go in.
int refused_tests(const std::vector<Test>& tests, const Layout& layout) {
    int worst = 0, refused = 0;
    for (const Test& t : tests) {
        const Refusal r = refusal(t, layout);
        if (r.status == 0) continue;
        ++refused;
        worst = std::max(worst, r.status);
        std::printf("%s: not in a package: %s\n", shown_name(t.name).c_str(), r.why.c_str());
        for (const std::string& line : r.lines) std::printf("  %s\n", line.c_str());
    }
    if (refused > 0) std::printf("no package written: %s refused\n", counted(refused, "test").c_str());
    return worst;
}

}  // namespace

int write_package(const char* tests_folder, const char* dir, const std::vector<std::string>& samples,
                  PackageFormat format) {
    const Layout& layout = format == PackageFormat::legacy ? LEGACY : FORMAT_2025_09;
    const std::vector<Test> tests = tests_in(tests_folder);
    if (tests.empty()) return refuse(shown_name(tests_folder) + " holds no test");
    bool exists = false;
    if (!free_for_a_package(dir, exists)) return refuse(shown_name(dir) + " exists and is not an empty folder");
    const std::string name = real_name(dir);
    if (!fits_problem_yaml(name))
        return refuse("the folder's name, " + shown_name(name) +
                      ", cannot be the name in problem.yaml: it must be UTF-8 text without control characters");
    std::vector<std::string> names;
    for (const Test& t : tests) {
        if (std::find(names.begin(), names.end(), short_name(t)) != names.end())
            return refuse("two tests of " + shown_name(tests_folder) + " are named " + shown_name(short_name(t)));
        names.push_back(short_name(t));
    }
    const std::string bad_samples = samples_refusal(samples, names, tests_folder);
    if (!bad_samples.empty()) return refuse(bad_samples);
    if (const int status = refused_tests(tests, layout); status != 0) return status;
    std::string said;
    const std::vector<std::string> taken = samples_taken(tests, samples, said);
    PackageWriter out{fs::path(dir)};
    if (!out.make_root(exists) || !out.file("problem.yaml", problem_yaml(name, layout)) ||
        !write_data(out, tests, taken) || (layout.checker_tests && !write_checker_tests(out)) ||
        !write_validators(out, layout) || !out.folder(layout.statement) ||
        !out.file(fs::path(layout.statement) / "problem.en.tex", statement())) {
        out.undo();
        return refuse(out.why());
    }
    note_short_name(name);
    if (!said.empty()) std::printf("%s: %s\n", shown_name(dir).c_str(), said.c_str());
    std::printf("%s: a problem package of %s: %zu in data/sample, %zu in data/secret\n", shown_name(dir).c_str(),
                counted(static_cast<std::int64_t>(tests.size()), "test").c_str(), taken.size(),
                tests.size() - taken.size());
    return 0;
}

}  // namespace jury
