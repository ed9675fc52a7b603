// mstjury stress: a solution run on random tests until one fails, and that
// test made small (jury/shrink.h). Every test it runs the solution on is a
// sound one, proven by validate's own judgement, with the answer that
// `answer` writes; the output is judged by the checker itself, the program
// beside mstjury, in a folder of its own, as a judge would run it.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "checker/verdicts.h"
#include "jury/commands.h"
#include "jury/findings.h"
#include "jury/new_file.h"
#include "jury/random_task.h"
#include "jury/shrink.h"
#include "platform/process.h"

namespace jury {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* STRESS_USAGE =
    "usage: mstjury stress [--tests N] [--seed S] [--points A..B] [--edges C..D] [--costs E..F]\n"
    "                      [--time-limit SEC] [--memory-limit MIB] [--files IN OUT] [--keep-verdict]\n"
    "                      [--checker MSTCHECK] -o FOLDER -- PROGRAM [ARGS...]\n";

// The points a passing output gets: any will do, the checker's verdict says
// the rest.
constexpr const char* POINTS_AWARDED = "1";
// The checker reads the largest task in well under a second; this only
// keeps a checker that would hang from hanging the tool.
constexpr std::int64_t CHECKER_MILLISECONDS = 60000;
constexpr std::int64_t MIB = 1 << 20;

// Both ends belong to the range, and a single value N is held as N..N.
struct Range {
    std::int64_t low, high;
};

// The initial values are the defaults for options left out. When an option is given twice, the
// later one overwrites the earlier.
struct StressOptions {
    std::int64_t tests = 100;
    std::int64_t seed = 1;
    Range points{1, 10};
    Range edges{0, 30};
    Range costs{0, 1000000000};
    double seconds = 2;
    std::int64_t memory_mib = 256;
    std::string input_file, output_file;  // --files: the program's own names, in its folder
    // When false, a candidate is kept on any failure, so the shrunk test may fail in another way
    // than the first one did.
    bool keep_verdict = false;
    // Empty means that the checker beside the tool is used.
    std::string checker;
    std::string folder;
    std::vector<std::string> command;
};

// Takes bare digits only: no sign, no space, no point. V is written before the bounds are checked,
// so it may hold an out-of-range number when the answer is false.
bool whole_number(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& v) {
    // At most 18 digits keeps stoll from overflowing: 999999999999999999 is below the 64-bit limit
    // of about 9.2e18.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    v = std::stoll(text);
    return v >= low && v <= high;
}

// Reads "3..8" as 3 to 8 and a lone "5" as 5 to 5. Refused are "8..3", a missing end as in "..8",
// and an end outside LOW..HIGH.
bool range(const std::string& text, std::int64_t low, std::int64_t high, Range& r) {
    const std::size_t dots = text.find("..");
    if (dots == std::string::npos) {
        if (!whole_number(text, low, high, r.low)) return false;
        r.high = r.low;
        return true;
    }
    return whole_number(text.substr(0, dots), low, high, r.low) &&
           whole_number(text.substr(dots + 2), low, high, r.high) && r.low <= r.high;
}

bool seconds(const std::string& text, double& v) {
    char* end = nullptr;
    // strtod reports overflow through errno alone and does not clear it, so an older error must be
    // wiped first.
    errno = 0;
    v = std::strtod(text.c_str(), &end);
    // The end pointer must stand at the closing zero, or "2s" would pass as 2. A NaN fails v > 0
    // and an infinity fails v <= 3600, so both are refused without a test of their own.
    return !text.empty() && errno == 0 && *end == '\0' && v > 0 && v <= 3600;
}

// Empty when the words make options, else why not.
std::string parse(const std::vector<std::string>& words, StressOptions& o) {
    std::size_t i = 0;
    auto value = [&](std::string& into) {
        if (i + 1 >= words.size()) return false;
        into = words[++i];
        return true;
    };
    for (; i < words.size(); ++i) {
        const std::string& w = words[i];
        std::string v;
        if (w == "--") {
            // Everything behind the first free-standing "--" belongs to the program, words that
            // look like options of this tool too.
            o.command.assign(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
            break;
        } else if (w == "--keep-verdict") {
            o.keep_verdict = true;
        } else if (w == "--tests") {
            if (!value(v) || !whole_number(v, 1, 100000000, o.tests)) return "--tests takes a count from 1";
        } else if (w == "--seed") {
            if (!value(v) || !whole_number(v, 0, 999999999999999999, o.seed)) return "--seed takes a whole number";
        } else if (w == "--points") {
            if (!value(v) || !range(v, 1, POINTS_MAX, o.points))
                return "--points takes A..B, 1 <= A <= B <= " + std::to_string(POINTS_MAX);
        } else if (w == "--edges") {
            if (!value(v) || !range(v, 0, EDGES_MAX, o.edges))
                return "--edges takes C..D, 0 <= C <= D <= " + std::to_string(EDGES_MAX);
        } else if (w == "--costs") {
            if (!value(v) || !range(v, 0, COST_MAX, o.costs))
                return "--costs takes E..F, 0 <= E <= F <= " + std::to_string(COST_MAX);
        } else if (w == "--time-limit") {
            if (!value(v) || !seconds(v, o.seconds)) return "--time-limit takes seconds, above 0, at most 3600";
        } else if (w == "--memory-limit") {
            if (!value(v) || !whole_number(v, 1, 1 << 20, o.memory_mib)) return "--memory-limit takes MiB from 1";
        } else if (w == "--files") {
            if (!value(o.input_file) || !value(o.output_file)) return "--files takes the program's input and output";
            // A name with a folder part differs from its own filename(), so "a/b" is refused. "."
            // and ".." equal theirs and need the tests by name.
            for (const std::string* name : {&o.input_file, &o.output_file})
                if (name->empty() || fs::path(*name).filename() != fs::path(*name) || *name == "." || *name == "..")
                    return "--files takes plain names, which the program finds in its folder";
            if (o.input_file == o.output_file) return "--files takes two names";
        } else if (w == "--checker") {
            if (!value(o.checker)) return "--checker takes the checker's program";
        } else if (w == "-o") {
            if (!value(o.folder)) return "-o takes a folder";
        } else {
            return "unknown option '" + shown_name(w) + "'";
        }
    }
    // Checked after the loop because the options may come in any order. The caller relies on it:
    // it uses command[0] without looking.
    if (o.command.empty()) return "no program: -- PROGRAM [ARGS...]";
    if (o.folder.empty()) return "no folder for the failing test: -o FOLDER";
    return "";
}

// One bound on the costs of a test, drawn evenly on a scale of digits, so
// that small bounds (and with them ties) come as often as large ones.
std::int64_t cost_bound(const Range& costs, Random& rng) {
    // With costs 0..1000000000 the span has ten digits, so 0 to 10 digits are drawn. Three digits
    // make top 1000 and a bound from 0 to 999; none make top 1 and the bound the low end itself;
    // ten are cut to span + 1, which lets the high end be reached.
    const std::int64_t span = costs.high - costs.low;
    std::int64_t top = 1;
    for (std::int64_t digits = rng.between(0, static_cast<std::int64_t>(std::to_string(span).size())); digits > 0;
         --digits)
        top = std::min<std::int64_t>(top * 10, span + 1);
    return costs.low + rng.between(0, std::min(span, top - 1));
}

// The test of one seed: its sizes in the ranges, and, on top of a random
// connected graph, repeated edges, loops, ties and zero costs in random
// measure.
Graph drawn_test(const StressOptions& o, std::int64_t seed) {
    // The seed alone feeds the generator, and each draw below moves it on. Adding, dropping or
    // reordering a draw changes the test that a given seed stands for.
    Random rng(static_cast<std::uint64_t>(seed));
    Shape s;
    s.points = rng.between(o.points.low, o.points.high);
    // A connected graph needs points - 1 edges, so this floor goes before the range asked for: 10
    // points with --edges 0..5 give 9 edges.
    const std::int64_t tree = s.points - 1;
    const std::int64_t total = rng.between(std::max(o.edges.low, tree), std::max(o.edges.high, tree));
    // Edges between distinct pairs of points: the tree's first, then extra ones up to the total or
    // to as many pairs as there are, whichever is less.
    s.pairs = tree + rng.between(0, std::min(total, pairs_of(s.points)) - tree);
    const std::int64_t rest = total - s.pairs;
    // Without a single pair, as with one point, there is nothing to repeat, so what is left
    // becomes loops. Otherwise loops take at most half: with a total of 12 and 8 pairs, 4 are
    // left, of which 0 to 2 are loops and the other 4 to 2 repeats.
    s.loops = s.pairs == 0 ? rest : rng.between(0, rest / 2);
    s.repeats = rest - s.loops;
    s.cost_max = cost_bound(o.costs, rng);
    // A draw between two ways: one asks for 1 to 3 cost values, which forces ties on larger tests,
    // the other leaves the field at 0.
    s.cost_values = rng.below(2) == 0 ? rng.between(1, 3) : 0;
    // At most a quarter of the edges, rounded down: 0 to 7 of 30.
    s.zeros = rng.between(0, total / 4);
    return random_graph(s, rng);
}

std::string sizes(const Graph& g) {
    return counted(g.points, "point") + ", " + counted(static_cast<std::int64_t>(g.edges.size()), "edge");
}

// The verdict line of a report, read back into its verdict by the checker's
// own table of texts and written again to be sure: false when the line is
// none of them.
bool verdict_of(const std::string& report, checker::Verdict& v) {
    const std::size_t separator = report.find(checker::POINTS_SEPARATOR);
    if (separator == std::string::npos) return false;
    // atoi takes loose input, such as leading spaces or trailing letters. That does no harm, since
    // the comparison of the whole line below refuses whatever is not written back alike.
    v.points = static_cast<std::int16_t>(std::atoi(report.substr(0, separator).c_str()));
    const std::string rest = report.substr(separator + sizeof checker::POINTS_SEPARATOR - 1);
    // Each text is tried as a pattern against the rest of the line: plain bytes must match one for
    // one, and a hole takes a number. V serves as the workspace, so it holds leftovers when the
    // answer is false.
    for (const checker::VerdictText& t : checker::VERDICT_TEXTS) {
        v.kind = t.kind;
        std::size_t at = 0;
        std::int32_t hole = 0;
        bool fits = true;
        for (std::int32_t i = 0; fits && i < t.cp1251.size; ++i) {
            if (t.cp1251.bytes[i] == checker::HOLE[0] && i + 1 < t.cp1251.size &&
                t.cp1251.bytes[i + 1] == checker::HOLE[1]) {
                // A hole takes an optional minus and then at least one digit. On "-12 " negative
                // is true, the digits end at offset 3, and the number stored is {true, 12}; a
                // minus alone does not fit.
                const bool negative = at < rest.size() && rest[at] == '-';
                const std::size_t digits = rest.find_first_not_of("0123456789", at + negative);
                fits = digits != std::string::npos && digits > at + negative && digits - at <= 21;
                if (fits)
                    v.numbers[hole++] = {negative, std::stoull(rest.substr(at + negative, digits - at - negative))};
                at = digits;
                // The hole is two bytes wide: this skips the second, the loop's own step the
                // first.
                ++i;
            } else {
                // The bound is tested first, so a line shorter than the text ends the match and
                // reads nothing past its end.
                fits = at < rest.size() && rest[at++] == t.cp1251.bytes[i];
            }
        }
        if (!fits) continue;
        // The match above does not look at what follows the text, nor at leading zeros. Writing
        // the verdict anew and comparing every byte, line end included, settles both.
        const checker::VerdictLine line(v);
        if (std::string(line.bytes(), static_cast<std::size_t>(line.size())) + "\r\n" == report) return true;
    }
    return false;
}

// The same verdict for the terminal: the report holds the text in code page 1251, this takes the
// UTF-8 one and fills its holes with the numbers read back.
std::string utf8_line(const checker::Verdict& v) {
    std::string line = std::to_string(v.points) + checker::POINTS_SEPARATOR;
    const checker::VerdictText& t = checker::text_of(v.kind);
    checker::fill_holes(
        t.utf8, t.utf8_size, v, [&](char c) { line += c; },
        [&](const checker::VerdictNumber& n) {
            char digits[checker::NUMBER_MAX_BYTES];
            line.append(digits, static_cast<std::size_t>(checker::write_decimal(n, digits)));
        });
    return line;
}

// A file that is missing or cannot be opened reads as empty; callers that must tell the two apart
// have to check for themselves.
std::string file_bytes(const fs::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool put_file(const fs::path& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush comes before the state is read, so that a write still waiting in the buffer, as on
    // a full disk, counts as a failure.
    return static_cast<bool>(out.flush());
}

// The second line without its line end, whether "\n" or "\r\n". A text with no line break is
// returned whole, so that a one-line message is not lost.
std::string second_line(const std::string& text) {
    const std::size_t first = text.find('\n');
    if (first == std::string::npos) return text;
    std::string line = text.substr(first + 1, text.find('\n', first + 1) - first - 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// How a run of the solution went: a failure names its kind (which
// --keep-verdict holds the shrinking to) and says what happened.
struct Judgement {
    bool failed = false;
    // "time", "signal 11", "exit 3", "stop", or the bare number of the checker's verdict. The
    // words in front keep exit 3 and verdict 3 apart.
    std::string kind;
    std::string shown;
};

// Why the tool cannot go on: the program or the checker cannot be run, a
// work file cannot be written. Status 2.
struct Stop {
    std::string why;
};

// The tool's folder of work, in the system's folder for temporary files:
// the test, the solution's folder and its output, the checker's folder.
class Workbench {
public:
    // Keeps a reference to the options, which must therefore outlive the bench.
    Workbench(const StressOptions& o, std::string checker) : o_(o), checker_(std::move(checker)) {
        std::random_device random;
        std::error_code e;
        const fs::path temporary = fs::temp_directory_path(e);
        for (int draw = 0; draw < 8 && root_.empty(); ++draw) {
            char part[32];
            std::snprintf(part, sizeof part, "mstjury-stress.%08x", static_cast<unsigned>(random()));
            // create_directory is true only when it made the folder itself, so a name already
            // taken leads to another draw. This matters for the destructor, which deletes root_
            // with all that is in it.
            if (fs::create_directory(temporary / part, e)) root_ = temporary / part;
        }
        if (root_.empty()) throw Stop{"no folder for the work can be made in " + temporary.string()};
        fs::create_directory(root_ / "test", e);
        fs::create_directory(root_ / "judge", e);
    }
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;
    ~Workbench() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path input() const { return root_ / "test" / "input"; }
    fs::path answer() const { return root_ / "test" / "answer"; }
    fs::path output() const { return root_ / "output"; }
    std::int64_t runs() const { return runs_; }
    std::int64_t slowest() const { return slowest_; }

    // G as a test, with the tree that `answer` writes; false when validate
    // does not call it sound.
    bool make_test(const Graph& g) {
        // A failed write stops the tool, while an unsound graph is a plain false: the shrinking
        // meets unsound candidates and must go on past them.
        if (!put_file(input(), task_text(g))) throw Stop{"the test cannot be written in " + root_.string()};
        const Answer a = make_answer(input().string().c_str());
        if (a.status != 0) return false;
        // The answer goes to its file before judge_test, which reads both by name.
        if (!put_file(answer(), a.tree)) throw Stop{"the answer cannot be written in " + root_.string()};
        return judge_test(input().string().c_str(), answer().string().c_str()).status == 0;
    }

    // The solution run on the test made last, and its output judged.
    Judgement judge() {
        // Counts every run asked for, the shrinking's included; run_stress takes differences of
        // this count.
        ++runs_;
        const fs::path folder = root_ / "run";
        std::error_code e;
        // A fresh folder for each run, so that files left by one run cannot change the next.
        fs::remove_all(folder, e);
        fs::create_directory(folder, e);
        if (e) throw Stop{"the program's folder cannot be made: " + e.message()};
        // With --files the program finds its input under its own name in its folder and its output
        // is fetched from there. Without, input and output go through the standard streams.
        const bool named = !o_.input_file.empty();
        if (named) fs::copy_file(input(), folder / o_.input_file, e);
        if (e) throw Stop{"the program's input cannot be written: " + e.message()};
        // Rounded up, so that a tiny limit does not become zero: 0.0001 s gives 1 ms.
        const platform::ProgramLimits limits{static_cast<std::int64_t>(std::ceil(o_.seconds * 1000)),
                                             static_cast<std::uint64_t>(o_.memory_mib) * MIB};
        const platform::ProgramRun run = platform::run_program(
            o_.command, folder.string(), named ? "" : input().string(),
            named ? (root_ / "stdout").string() : output().string(), (root_ / "stderr").string(), limits);
        if (run.end == platform::ProgramEnd::not_started)
            throw Stop{shown_name(o_.command[0]) + " cannot be run: " + run.why};
        slowest_ = std::max(slowest_, run.milliseconds);
        if (named) {
            // copy_file without options refuses an existing target, so the output of the run
            // before must go first.
            fs::remove(output(), e);
            fs::copy_file(folder / o_.output_file, output(), e);
            // A program that wrote no output file is judged on an empty output, by the checker
            // like any other, and the tool does not stop.
            if (e) put_file(output(), "");
        }
        // The way the program ended is judged before its output: the checker sees only the output
        // of a program that ended by itself with status 0.
        if (run.end == platform::ProgramEnd::out_of_time)
            return {true, "time", "time limit exceeded: killed after " + std::to_string(run.milliseconds) + " ms"};
        if (run.end == platform::ProgramEnd::signalled)
            return {true, "signal " + std::to_string(run.status),
                    "crashed: ended by signal " + std::to_string(run.status) + " (" + run.why + ")"};
        if (run.status != 0) {
            const std::string status = std::to_string(run.status);
            return {true, "exit " + status, "exited with status " + status};
        }
        return checked();
    }

private:
    // Runs the checker on the files that judge and make_test left. Its failure to give a verdict
    // is a Stop, not a failure of the solution, so that a broken checker cannot pass for a failing
    // test.
    Judgement checked() {
        const fs::path folder = root_ / "judge";
        std::error_code e;
        // A report left by the run before would otherwise be read as this one's if the checker
        // wrote none.
        fs::remove(folder / "report", e);
        const platform::ProgramRun run = platform::run_program(
            {checker_, POINTS_AWARDED, input().string(), output().string(), answer().string()}, folder.string(), "",
            (folder / "diagnostic").string(), (folder / "errors").string(), {CHECKER_MILLISECONDS, 0});
        if (run.end == platform::ProgramEnd::not_started)
            throw Stop{"the checker " + shown_name(checker_) + " cannot be run: " + run.why};
        // Tested ahead of the general status check, which would take any nonzero status for a
        // checker without a verdict. The message comes from the checker's standard output, caught
        // in "diagnostic".
        if (run.end == platform::ProgramEnd::exited && run.status == 217)
            return {true, "stop",
                    "the checker stopped (status 217): " + second_line(file_bytes(folder / "diagnostic"))};
        checker::Verdict v;
        if (run.end != platform::ProgramEnd::exited || run.status != 0 || !verdict_of(file_bytes(folder / "report"), v))
            throw Stop{"the checker " + shown_name(checker_) + " gave no verdict"};
        const bool accepted = v.kind == checker::VerdictKind::accepted;
        // The kind leaves out the numbers in the line, so two outputs with the same verdict but
        // other costs count as the same failure under --keep-verdict.
        return {!accepted, std::to_string(static_cast<int>(v.kind)), utf8_line(v)};
    }

    const StressOptions& o_;
    std::string checker_;
    fs::path root_;
    std::int64_t runs_ = 0;
    std::int64_t slowest_ = 0;
};

// One line on standard error, written over again and again; silent when that is no terminal, so
// that logs stay free of control codes.
class Progress {
public:
    Progress() : shown_(platform::standard_error_is_terminal()) {}
    void show(const std::string& line) {
        if (!shown_) return;
        // Back to the start of the line, then the text, then an erase to the line's end, so that a
        // shorter text leaves no tail of a longer one.
        std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
        std::fflush(stderr);
    }
    void clear() {
        if (shown_) std::fputs("\r\x1b[K", stderr);
    }

private:
    bool shown_;
};

// A word as a POSIX shell takes it back.
std::string quoted(const std::string& word) {
    if (!word.empty() &&
        word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./=:,+@%") ==
            std::string::npos)
        return word;
    std::string q = "'";
    // A single quote cannot stand within single quotes, so it closes them, adds an escaped quote
    // and opens them again: it's becomes 'it'\''s'. An empty word becomes ''.
    for (const char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string command_line(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& word : command) {
        if (!line.empty()) line += ' ';
        line += quoted(word);
    }
    return line;
}

// With --files the line copies the input to the program's own name in the current folder, runs it
// there, and copies the output back only if it succeeded.
std::string rerun_line(const StressOptions& o) {
    const std::string input = quoted(o.folder + "/input");
    const std::string output = quoted(o.folder + "/output");
    if (o.input_file.empty()) return command_line(o.command) + " < " + input + " > " + output;
    return "cp " + input + " " + quoted(o.input_file) + " && " + command_line(o.command) + " && cp " +
           quoted(o.output_file) + " " + output;
}

std::string seconds_of(Clock::duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
    return text;
}

// The failing test, its answer and the solution's output on it, each
// replaced whole as the tools replace every file.
int write_failure(const StressOptions& o, Workbench& bench) {
    std::error_code e;
    fs::create_directories(o.folder, e);
    for (const auto& [name, from] : {std::pair{"input", bench.input()}, std::pair{"answer", bench.answer()},
                                     std::pair{"output", bench.output()}}) {
        const std::string failure = replace_file(o.folder + "/" + name, file_bytes(from));
        if (!failure.empty()) {
            std::fprintf(stderr, "mstjury: %s\n", failure.c_str());
            return 2;
        }
    }
    // 1 is the tool's status for a failing test found, so here it means that all was written; 2
    // means that a file could not be.
    return 1;
}

int run_stress(const StressOptions& o, Workbench& bench) {
    Progress progress;
    for (std::int64_t t = 1; t <= o.tests; ++t) {
        // Seeds run on from --seed: with --seed 5 the third test has seed 7, and --seed 7 --tests
        // 1 with the same ranges draws it again alone.
        const std::int64_t seed = o.seed + t - 1;
        const Graph test = drawn_test(o, seed);
        progress.show("test " + std::to_string(t) + " of " + std::to_string(o.tests) + ": " + sizes(test));
        // Unlike an unsound candidate below, an unsound drawn test means that the tool itself is
        // at odds, so it stops.
        if (!bench.make_test(test)) throw Stop{"the test of seed " + std::to_string(seed) + " is not sound"};
        const Judgement first = bench.judge();
        if (!first.failed) continue;
        progress.clear();
        // Printed and flushed before the shrinking, which may take long, so that the seed is known
        // even if the user breaks it off.
        std::printf("test %lld of %lld (seed %lld, %s) fails: %s\n", static_cast<long long>(t),
                    static_cast<long long>(o.tests), static_cast<long long>(seed), sizes(test).c_str(),
                    first.shown.c_str());
        std::fflush(stdout);
        const std::int64_t runs_before = bench.runs();
        const Clock::time_point started = Clock::now();
        const Graph small = shrink(test, [&](const Graph& candidate) {
            progress.show("shrinking: " + sizes(candidate) + ", " + std::to_string(bench.runs() - runs_before) +
                          " runs");
            // Makes the test files anew, which judge then reads, so the two must stay in this
            // order. An unsound candidate is turned down without a run of the solution.
            if (!bench.make_test(candidate)) return false;
            const Judgement j = bench.judge();
            return j.failed && (!o.keep_verdict || j.kind == first.kind);
        });
        const Clock::duration took = Clock::now() - started;
        // The files of the last run are those of the last candidate tried:
        // the test kept is made and judged once more.
        if (!bench.make_test(small)) throw Stop{"the shrunk test is not sound"};
        const Judgement last = bench.judge();
        progress.clear();
        std::printf("shrunk to %s (from %s) in %lld runs, %s\n", sizes(small).c_str(), sizes(test).c_str(),
                    static_cast<long long>(bench.runs() - runs_before), seconds_of(took).c_str());
        // The failure may depend on more than the test, as with timing near the limit. The files
        // are written all the same and the status stays 1, since a failure was seen.
        if (!last.failed) {
            std::printf("the program passes the shrunk test when run again: it does not fail the same way each run\n");
        } else {
            std::printf("verdict: %s\n", last.shown.c_str());
        }
        const int status = write_failure(o, bench);
        if (status != 1) return status;
        std::printf("written: %s/input, %s/answer, %s/output\n", o.folder.c_str(), o.folder.c_str(), o.folder.c_str());
        std::printf("rerun: %s\n", rerun_line(o).c_str());
        return 1;
    }
    progress.clear();
    std::printf("%lld tests passed (seeds %lld .. %lld), the slowest run %lld ms\n", static_cast<long long>(o.tests),
                static_cast<long long>(o.seed), static_cast<long long>(o.seed + o.tests - 1),
                static_cast<long long>(bench.slowest()));
    return 0;
}

// A name with a slash becomes absolute, since the program is started in another folder. A bare
// name such as python3 stays as it is, to be looked up as a command.
std::string from_here(const std::string& program) {
    if (program.find('/') == std::string::npos) return program;
    std::error_code e;
    const fs::path absolute = fs::absolute(program, e);
    return e ? program : absolute.string();
}

// Falls back on the bare name when the tool cannot tell its own path; from_here then leaves that
// name alone.
std::string checker_beside_tool() {
    const fs::path tool = platform::own_program();
    return tool.empty() ? "mstcheck" : (tool.parent_path() / "mstcheck").string();
}

}  // namespace

int stress(const std::vector<std::string>& words) {
    if (!platform::can_run_programs()) {
        std::fputs("mstjury: stress is not available on Windows: it runs no program there; run it on Linux\n", stderr);
        return 2;
    }
    StressOptions o;
    const std::string fault = parse(words, o);
    if (!fault.empty()) {
        std::fprintf(stderr, "mstjury: %s\n%s", fault.c_str(), STRESS_USAGE);
        return 2;
    }
    // The programs run in folders of their own: a name with a folder part
    // is taken from here.
    o.command[0] = from_here(o.command[0]);
    try {
        // Declared within the try, so that a Stop first destroys the bench, and its folder with
        // it, before the message is printed.
        Workbench bench(o, from_here(o.checker.empty() ? checker_beside_tool() : o.checker));
        return run_stress(o, bench);
    } catch (const Stop& stop) {
        // The Progress of run_stress is gone by now, and its line may still stand on the terminal;
        // a new one wipes it.
        Progress().clear();
        std::fprintf(stderr, "mstjury: %s\n", stop.why.c_str());
        return 2;
    }
}

}  // namespace jury
