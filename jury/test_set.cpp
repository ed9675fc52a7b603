// Whole test sets: a folder of test folders, each holding "input" and
// "answer" (the layout the README's steps make), or a folder of NAME.in and
// NAME.ans pairs, also in its subfolders (a problem package's data, with
// sample/ and secret/). Both may stand in one folder; a folder that holds
// "input" or "answer" itself is one test.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "jury/commands.h"
#include "jury/file_kind.h"
#include "jury/findings.h"
#include "jury/new_file.h"
#include "jury/test_set.h"
#include "platform/platform.h"
#include "platform/replacement_name.h"
#include "platform/tool_names.h"
#include "textio/textfile.h"

namespace jury {

namespace {

namespace fs = std::filesystem;

// An entry's name below FOLDER, in the bytes of the names the tool was
// given, so that the platform opens it by the folder's own name.
std::string inside(const std::string& folder, const fs::path& entry) {
    const bool ends_in_separator =
        !folder.empty() && (folder.back() == '/' || folder.back() == fs::path::preferred_separator);
    return folder + (ends_in_separator ? "" : "/") + platform::name_bytes(entry);
}

// Whatever stands under the name, a dangling link too, found without
// opening anything. Where the system cannot tell, the test is listed and its
// reading says why.
bool stands(const std::string& name) {
    const platform::Look look = platform::look(name.c_str());
    return look.link || look.what != platform::Kind::missing;
}

// FOLDER holds "input" or "answer" itself: it is one test.
bool is_a_test(const std::string& folder) {
    return stands(inside(folder, "input")) || stands(inside(folder, "answer"));
}

bool holds_a_test(const std::string& folder, const fs::directory_entry& entry) {
    std::error_code ignored;
    return entry.is_directory(ignored) && is_a_test(inside(folder, entry.path().filename()));
}

// The folder's entries that are folders, by their names' bytes.
std::set<std::string> folders_in(const std::string& folder) {
    std::set<std::string> folders;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(platform::file_path(folder.c_str()), error)) {
        std::error_code ignored;
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
            folders.insert(platform::name_bytes(entry.path().filename()));
    }
    return folders;
}

// The test folder whose new version mstgen made beside it (NAME, a dot,
// random hexadecimal digits and ".new", a folder beside the folder NAME)
// and left there when it was killed; empty when ENTRY is none.
std::string version_left_of(const std::string& entry, const std::set<std::string>& folders) {
    if (entry.size() <= platform::REPLACEMENT_ENDING.size() + 1) return "";
    const std::size_t ending = entry.rfind('.', entry.size() - platform::REPLACEMENT_ENDING.size() - 1);
    if (ending == std::string::npos || ending == 0) return "";
    const std::string base = entry.substr(0, ending);
    return folders.count(base) != 0 && platform::is_replacement_of(entry, base) ? base : "";
}

}  // namespace

namespace {

void add_pairs(const std::string& folder, std::set<std::string>& pairs) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(platform::file_path(folder.c_str()), error)) {
        const fs::path& p = entry.path();
        if (p.extension() == ".in" || p.extension() == ".ans") pairs.insert(inside(folder, p.stem()));
    }
}

}  // namespace

std::vector<Test> tests_in(const std::string& folder) {
    const fs::path own = platform::file_path(folder.c_str());
    if (is_a_test(folder)) return {{folder, inside(folder, "input"), inside(folder, "answer")}};
    std::vector<Test> tests;
    std::set<std::string> pairs;  // NAME, of NAME.in or NAME.ans
    const std::set<std::string> folders = folders_in(folder);
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(own, error)) {
        const fs::path& p = entry.path();
        if (!version_left_of(platform::name_bytes(p.filename()), folders).empty()) continue;
        std::error_code ignored;
        if (holds_a_test(folder, entry)) {
            const std::string name = inside(folder, p.filename());
            tests.push_back({name, name + "/input", name + "/answer"});
        } else if (entry.is_directory(ignored)) {
            add_pairs(inside(folder, p.filename()), pairs);
        } else if (p.extension() == ".in" || p.extension() == ".ans") {
            pairs.insert(inside(folder, p.stem()));
        }
    }
    for (const std::string& base : pairs) tests.push_back({base, base + ".in", base + ".ans"});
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
    std::fprintf(stderr, "mstjury: %s holds no test (a folder with \"input\" or \"answer\", or NAME.in or NAME.ans)\n",
                 shown_name(folder).c_str());
    return 2;
}

// A reader that stops early closes the pipe: whatever follows would be lost,
// and the run's status (2, told by main) says so.
bool output_lost() { return std::ferror(stdout) != 0; }

// Beside which names the jury's tools write a test's files: its input and
// answer, and in a test folder mstgen's contestant outputs as well
// (tools/mstgen.cpp).
std::vector<std::string> replaced_names(const Test& t) {
    static const char* const GENERATED_OUTPUTS[] = {"mst", "mst2", "heavier", "disconnected"};
    std::vector<std::string> names{fs::path(t.input).filename().generic_string(),
                                   fs::path(t.answer).filename().generic_string()};
    if (names.front() == "input") names.insert(names.end(), std::begin(GENERATED_OUTPUTS), std::end(GENERATED_OUTPUTS));
    return names;
}

// The new files that writers killed while replacing T's files left beside
// them, by name; nothing reads them, and no later writer needs them gone.
std::vector<std::string> leftovers_of(const Test& t) {
    const fs::path folder = fs::path(t.input).parent_path();
    const std::vector<std::string> names = replaced_names(t);
    std::vector<std::string> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.empty() ? "." : folder, error)) {
        const std::string entry_name = entry.path().filename().generic_string();
        if (std::any_of(names.begin(), names.end(),
                        [&](const std::string& name) { return platform::is_replacement_of(entry_name, name); }))
            found.push_back((folder / entry_name).generic_string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> leftover_warnings(const Test& t) {
    std::vector<std::string> lines;
    for (const std::string& name : leftovers_of(t))
        lines.push_back(shown_name(name) +
                        ": warning: a new file that a writer (mstgen, mstjury answer) left when it was killed; "
                        "nothing reads it, and it can be removed");
    return lines;
}

// A version of a test folder that mstgen left beside it, and the folder.
struct LeftVersion {
    std::string version;
    std::string of;
};

// The folder's leftover versions of test folders, by name: no tests of
// their own, whatever they hold.
std::vector<LeftVersion> versions_left_in(const std::string& folder) {
    std::vector<LeftVersion> left;
    const std::set<std::string> folders = folders_in(folder);
    for (const std::string& name : folders) {
        const std::string base = version_left_of(name, folders);
        if (!base.empty())
            left.push_back(
                {inside(folder, platform::file_path(name.c_str())), inside(folder, platform::file_path(base.c_str()))});
    }
    return left;
}

std::string version_warning(const LeftVersion& v) {
    return shown_name(v.version) +
           ": warning: a new version of the test folder that mstgen left when it was killed; nothing reads it, "
           "it is no test and is not validated, and it can be removed";
}

// The warnings of the versions left beside test T, taken from LEFT.
std::vector<std::string> version_warnings(const Test& t, std::vector<LeftVersion>& left) {
    std::vector<std::string> lines;
    for (auto v = left.begin(); v != left.end();) {
        if (v->of != t.name) {
            ++v;
            continue;
        }
        lines.push_back(version_warning(*v));
        v = left.erase(v);
    }
    return lines;
}

}  // namespace

namespace {

// A status that a test left out of the count gives.
constexpr int LEFT_OUT = -1;

// Runs ONE on each test of TESTS, which prints what it found and gives the
// test's status (0 .. 2) or LEFT_OUT; then BEFORE_SUMMARY, and the summary
// of the statuses: NOUNs counted with WORDS for each status. Gives the worst
// status, or 2 as soon as standard output is lost.
template <class One, class BeforeSummary>
int over_tests(const std::vector<Test>& tests, One one, BeforeSummary before_summary, const char* noun,
               const char* const (&words)[3]) {
    std::vector<int> statuses;
    for (const Test& t : tests) {
        const int status = one(t);
        if (status == LEFT_OUT) continue;
        statuses.push_back(status);
        if (output_lost()) return 2;
    }
    before_summary();
    std::printf("%s\n", summary(statuses, noun, words).c_str());
    return worst(statuses);
}

}  // namespace

int validate_set(const char* folder) {
    const std::vector<Test> tests = tests_in(folder);
    if (tests.empty()) return no_tests(folder);
    std::vector<LeftVersion> versions = versions_left_in(folder);
    const auto validate = [&versions](const Test& t) {
        Outcome outcome{2, "not validated: " + std::string(LONG_NAME), {}};
        if (names_fit(t)) outcome = judge_test(t.input.c_str(), t.answer.c_str());
        std::printf("%s: %s\n", shown_name(t.name).c_str(), outcome.verdict.c_str());
        print_indented(outcome.lines);
        print_indented(leftover_warnings(t));
        print_indented(version_warnings(t, versions));
        return outcome.status;
    };
    // Versions of folders that hold no test (a first run killed before the
    // exchange leaves its folder empty).
    const auto warn_of_versions_left = [&versions] {
        for (const LeftVersion& v : versions) std::printf("%s\n", version_warning(v).c_str());
    };
    static const char* const WORDS[3] = {"sound", "not sound", "not validated"};
    return over_tests(tests, validate, warn_of_versions_left, "test", WORDS);
}

namespace {

// The answer of T made and put in place of nothing; or, when something
// other than a readable answer stands under the name, that thing named and
// left as it was: a dangling link is not written through (its target might
// be anywhere) nor replaced (it is the jury's own).
Answer answer_for(const Test& t) {
    const std::string shown = shown_name(t.answer);
    const platform::Look standing = platform::look(t.answer.c_str());
    if (standing.link || (standing.what != platform::Kind::missing && standing.what != platform::Kind::unknown))
        return {2, "", {shown + ": it is " + unreadable_kind(standing) + ", not a readable answer: left as it was"}};
    if (!names_fit(t)) return {2, "", {shown_name(t.input) + ": " + LONG_NAME}};
    Answer answer = make_answer(t.input.c_str());
    if (answer.status != 0) return answer;
    const std::string failure = replace_file(t.answer, answer.tree);
    if (!failure.empty()) answer = {2, "", {failure}};
    return answer;
}

}  // namespace

int write_answers(const char* folder) {
    const std::vector<Test> tests = tests_in(folder);
    if (tests.empty()) return no_tests(folder);
    const auto write_missing = [](const Test& t) {
        // An answer that is there, a file or a link to one, is the jury's:
        // validate judges it.
        if (readable_kind(platform::look(t.answer.c_str()))) return LEFT_OUT;
        const Answer answer = answer_for(t);
        std::printf("%s: %s\n", shown_name(t.answer).c_str(), answer.status == 0 ? "written" : "not written");
        for (const std::string& note : answer.notes) std::fprintf(stderr, "%s\n", note.c_str());
        return answer.status;
    };
    static const char* const WORDS[3] = {"written", "not written: no tree",
                                         "not written: a file cannot be read or written"};
    return over_tests(
        tests, write_missing, [] {}, "missing answer", WORDS);
}

}  // namespace jury
