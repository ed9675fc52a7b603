// Fuzz target: a whole run of the checker, in-process, on arbitrary jury
// files, contestant output, argument 1 and file names. Every run must end
// exactly once: in halt(0) with a report of one known verdict line and CR LF
// and nothing on standard output, or in halt(217) with a well-formed
// diagnostic and the report as it was. Nothing else in the run directory may
// change, and no I/O error may be left pending. Every input is judged twice,
// from the same run directory: as the checker judges, and with the table
// pass forced (MSTCHECK_TABLE_PASS=1); both runs must end in the same
// status, the same report and the same diagnostic but for its code
// positions.
//
// Input: CONTROL, POINTS, TASK, OUTPUT, ANSWER, REPORT, with three bytes 254
// between them.
//   CONTROL[0]  bits 0-2 the name passed as argument 2, bits 3-5 argument 3
//   CONTROL[1]  bits 0-2 argument 4; bits 3-4 the report before the run:
//               0 REPORT's bytes when there are any, else none; 1 REPORT's
//               bytes without write bits; 2 a directory; 3 a link to /dev/full
//   CONTROL[2]  bits 0-3 hold in, out, ans, report open and locked, as
//               another process would, while the checker runs
//   names: 0 the argument's own file (in, out, ans); 1 a missing file; 2 a
//   directory; 3 empty; 4 the task input; 5 report (missing when report is
//   the link to /dev/full, whose reading never ends); 6 a 300-byte name whose
//   first 255 bytes name the argument's own file; 7 a file in a missing
//   directory
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "checker/driver.h"
#include "checker/state.h"
#include "checker/verdicts.h"
#include "fuzz_support.h"
#include "textio/runtime.h"
#include "textio/textfile.h"

namespace textio {
extern void (*halt_hook)(std::int32_t status);
}

namespace {

constexpr std::size_t NAME_CUT = 255;
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

std::jmp_buf run_end;
std::int32_t halt_status = -1;

std::string run_directory;
char program_name[] = "mstcheck";
char* arguments[6] = {program_name, nullptr, nullptr, nullptr, nullptr, nullptr};

[[noreturn]] void on_halt(std::int32_t status) {
    halt_status = status;
    std::longjmp(run_end, 1);
}

// The checker routes processor faults to its own diagnostic; here they must
// reach the sanitizer, which reports them as the crash they are.
void start_checker_keeping_fault_handlers() {
    struct sigaction saved[std::size(FAULT_SIGNALS)];
    for (std::size_t i = 0; i < std::size(FAULT_SIGNALS); ++i) sigaction(FAULT_SIGNALS[i], nullptr, &saved[i]);
    stack_t saved_stack;
    sigaltstack(nullptr, &saved_stack);
    textio::start(5, arguments);
    for (std::size_t i = 0; i < std::size(FAULT_SIGNALS); ++i) sigaction(FAULT_SIGNALS[i], &saved[i], nullptr);
    if ((saved_stack.ss_flags & SS_DISABLE) == 0) sigaltstack(&saved_stack, nullptr);
}

// A longjmp out of halt skips the end of the process that would release them.
void close_files_left_open() {
    checker::State& s = checker::state;
    for (textio::TextFile* f : {&s.F0, &s.F1, &s.F2, &s.F})
        if (f->state != textio::FileState::closed) platform::close(f->handle);
}

struct Entry {
    mode_t mode;
    std::string content;  // file bytes or link target
    bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

void take_snapshot(const std::filesystem::path& folder, const std::string& prefix, Snapshot& out) {
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::string name = prefix + item.path().filename().string();
        struct stat st;
        if (lstat(item.path().c_str(), &st) != 0) fuzz::fail("lstat %s", name.c_str());
        Entry e{st.st_mode, {}};
        if (S_ISLNK(st.st_mode))
            e.content = std::filesystem::read_symlink(item.path()).string();
        else if (S_ISREG(st.st_mode))
            fuzz::read_file(item.path(), e.content);
        out[name] = e;
        if (S_ISDIR(st.st_mode)) take_snapshot(item.path(), name + "/", out);
    }
}

Snapshot snapshot() {
    Snapshot s;
    take_snapshot(".", "", s);
    return s;
}

void clear_run_directory() {
    for (const auto& item : std::filesystem::directory_iterator(".")) std::filesystem::remove_all(item.path());
}

std::string diagnostic_output() {
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0) fuzz::fail("standard output is gone");
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (pread(STDOUT_FILENO, bytes.data(), bytes.size(), 0) != st.st_size) fuzz::fail("cannot read standard output");
    return bytes;
}

void clear_diagnostic_output() {
    if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0)
        fuzz::fail("cannot clear standard output");
}

// --- the files and arguments of one run

struct OwnFile {
    const char* name;
    char long_name_letter;
};
constexpr OwnFile OWN_FILES[] = {{"in", 'i'}, {"out", 'o'}, {"ans", 'a'}};

std::string long_name(char letter) { return std::string(NAME_CUT, letter); }

// A report that is a link to /dev/full is no input: read, it never ends.
std::string argument_name(unsigned choice, const OwnFile& own, bool report_is_device) {
    switch (choice & 7) {
        case 1: return "missing";
        case 2: return "dir";
        case 3: return "";
        case 4: return "in";
        case 5: return report_is_device ? "missing" : "report";
        case 6: return long_name(own.long_name_letter) + std::string(300 - NAME_CUT, '-');
        case 7: return "nodir/x";
        default: return own.name;
    }
}

// Locks taken through descriptors of their own, which the checker's opens
// of the same files cannot share.
void hold_files(unsigned choice, std::vector<int>& held) {
    static constexpr const char* HELD[] = {"in", "out", "ans", "report"};
    for (std::size_t i = 0; i < std::size(HELD); ++i) {
        if ((choice >> i & 1) == 0) continue;
        const int fd = open(HELD[i], O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            held.push_back(fd);
        else
            close(fd);
    }
}

void write_report_before(unsigned choice, std::string_view bytes) {
    switch (choice & 3) {
        case 1:
            fuzz::write_file("report", bytes);
            chmod("report", 0444);
            break;
        case 2: mkdir("report", 0755); break;
        case 3: symlink("/dev/full", "report"); break;
        default:
            if (!bytes.empty()) fuzz::write_file("report", bytes);
            break;
    }
}

// --- what a finished run must look like

bool take(std::string_view& s, std::string_view text) {
    if (!s.starts_with(text)) return false;
    s.remove_prefix(text.size());
    return true;
}

// A number as the checker writes it: no leading zeros, no "-0", a "-" only
// where allowed; its value within LOW .. HIGH.
bool take_number(std::string_view& s, bool negative_allowed, std::int64_t low, std::uint64_t high,
                 std::uint64_t& magnitude, bool& negative) {
    negative = negative_allowed && s.starts_with('-');
    if (negative) s.remove_prefix(1);
    std::size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
    if (n == 0 || n > 20 || (n > 1 && s[0] == '0') || (negative && s[0] == '0')) return false;
    magnitude = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t d = static_cast<std::uint64_t>(s[i] - '0');
        if (magnitude > (UINT64_MAX - d) / 10) return false;
        magnitude = magnitude * 10 + d;
    }
    s.remove_prefix(n);
    if (negative) return magnitude <= static_cast<std::uint64_t>(-low);
    return magnitude <= high;
}

bool take_number(std::string_view& s, bool negative_allowed, std::int64_t low, std::uint64_t high) {
    std::uint64_t magnitude;
    bool negative;
    return take_number(s, negative_allowed, low, high, magnitude, negative);
}

// What the numbers of a verdict may be, hole by hole, and whether its two
// numbers must differ.
struct NumberRule {
    bool negative_allowed;
    std::int64_t low;
    std::uint64_t high;
};
struct KindRule {
    checker::VerdictKind kind;
    NumberRule number;
    bool differing;
};
constexpr NumberRule INT32 = {true, INT32_MIN, INT32_MAX};
constexpr KindRule KIND_RULES[] = {
    {checker::VerdictKind::invalid_edge, INT32, false},
    {checker::VerdictKind::edge_count, INT32, true},
    {checker::VerdictKind::cost, {false, 0, UINT64_MAX}, true},
    {checker::VerdictKind::point_unreachable, {false, 1, checker::NV_MAX}, false},
};

KindRule rule_of(checker::VerdictKind kind) {
    for (const KindRule& r : KIND_RULES)
        if (r.kind == kind) return r;
    return {kind, {false, 0, 0}, false};
}

// LINE as the verdict of text T: its points (0 unless accepted), " - ", and
// the text with numbers in its holes that keep the kind's rule.
bool is_verdict(std::string_view s, const checker::VerdictText& t) {
    const bool accepted = t.kind == checker::VerdictKind::accepted;
    if (!(accepted ? take_number(s, true, INT16_MIN, INT16_MAX) : take(s, "0")) || !take(s, checker::POINTS_SEPARATOR))
        return false;
    const KindRule rule = rule_of(t.kind);
    std::string_view text(t.cp1251.bytes, static_cast<std::size_t>(t.cp1251.size));
    std::uint64_t magnitudes[2] = {};
    bool negatives[2] = {};
    std::size_t numbers = 0;
    for (std::size_t hole; (hole = text.find(checker::HOLE)) != std::string_view::npos;) {
        if (!take(s, text.substr(0, hole)) || numbers == 2 ||
            !take_number(s, rule.number.negative_allowed, rule.number.low, rule.number.high, magnitudes[numbers],
                         negatives[numbers]))
            return false;
        if (!negatives[numbers] && rule.number.low > 0 &&
            magnitudes[numbers] < static_cast<std::uint64_t>(rule.number.low))
            return false;
        ++numbers;
        text.remove_prefix(hole + 2);
    }
    if (!take(s, text) || !s.empty()) return false;
    return !rule.differing || magnitudes[0] != magnitudes[1] || negatives[0] != negatives[1];
}

bool is_known_verdict(std::string_view line) {
    for (const checker::VerdictText& t : checker::VERDICT_TEXTS)
        if (is_verdict(line, t)) return true;
    return false;
}

void check_report(const std::string& report) {
    const std::size_t end = report.find("\r\n");
    if (end == std::string::npos || end + 2 != report.size())
        fuzz::fail("the report is not one line and CR LF: %zu bytes", report.size());
    if (!is_known_verdict(std::string_view(report).substr(0, end)))
        fuzz::fail("the report holds no known verdict: '%s'", report.c_str());
    // What an adapter is given: the verdict the report was written from.
    const checker::Verdict* const given = checker::given_verdict();
    if (given == nullptr) fuzz::fail("a report with no verdict given");
    const checker::VerdictLine line(*given);
    if (report.substr(0, end) != std::string_view(line.bytes(), static_cast<std::size_t>(line.size())))
        fuzz::fail("the report is not the line of the verdict given: '%s'", report.c_str());
}

bool is_hex_position(std::string_view s) {
    if (s.size() != 8) return false;
    for (const char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Line 2 of the diagnostic, with the number of lines that the stop writes:
// a range or overflow stop has no call line, every other stop one.
bool is_known_error(std::string_view line, std::size_t& lines) {
    static constexpr std::string_view IN_OUT[] = {
        "File not found",      "Invalid filename",        "Too many open files",     "Access denied",
        "Invalid file handle", "Invalid drive specified", "Read past end of file",   "Disk Full",
        "File not assigned",   "File not open",           "File not open for input", "File not open for output",
        "Invalid input"};
    lines = 4;
    if (line == "ERangeError : Range check error" || line == "EIntOverflow : Arithmetic overflow") return true;
    lines = 5;
    // A reference that the cost verdict cannot be judged against.
    for (const std::string_view m : {"EReferenceError : Reference answer is no spanning tree: ",
                                     "EReferenceError : Reference answer is no minimum spanning tree: "})
        if (line.starts_with(m) && line.size() > m.size()) return true;
    if (line.starts_with("EInOutError : ")) {
        for (const std::string_view m : IN_OUT)
            if (line.substr(14) == m) return true;
        // A file name, argument 2, 3 or 4, that the run would have to cut.
        for (const std::string_view m : {"Invalid filename: argument 2 is longer than 255 bytes",
                                         "Invalid filename: argument 3 is longer than 255 bytes",
                                         "Invalid filename: argument 4 is longer than 255 bytes"})
            if (line.substr(14) == m) return true;
        return false;
    }
    std::string_view s = line;
    if (!s.starts_with("Exception : Unknown Run-Time error : ")) return false;
    s.remove_prefix(37);
    return s.size() >= 3 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The next line and its CR LF, or false when no CR LF is left.
bool take_line(std::string_view& rest, std::string_view& line) {
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return false;
    line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    return true;
}

// Argument 1 is quoted as it stands, so line 2 of a conversion stop may hold
// any byte, CR and LF included; every other line is plain.
void check_diagnostic(const std::string& out, std::string_view points) {
    std::string_view rest(out);
    std::string_view origin, error;
    if (!take_line(rest, origin) || !origin.starts_with("An unhandled exception occurred at $") ||
        !is_hex_position(origin.substr(36, 8)) || origin.substr(44) != " :")
        fuzz::fail("diagnostic line 1: '%s'", out.c_str());
    const std::string quoted =
        "EConvertError : \"" + std::string(points.substr(0, NAME_CUT)) + "\" is an invalid integer\r\n";
    std::size_t expected_lines = 5;
    if (rest.starts_with(quoted))
        rest.remove_prefix(quoted.size());
    else if (!take_line(rest, error) || !is_known_error(error, expected_lines))
        fuzz::fail("diagnostic line 2: '%s'", out.c_str());
    std::size_t lines = 2;
    std::string_view line;
    while (take_line(rest, line) && !line.empty()) {
        if (!line.starts_with("  $") || line.size() != 11 || !is_hex_position(line.substr(3)))
            fuzz::fail("diagnostic line %zu: '%s'", lines + 1, out.c_str());
        if (lines == 2 && line.substr(3) != origin.substr(36, 8)) fuzz::fail("line 3 does not repeat the origin");
        ++lines;
    }
    if (!line.empty() || !rest.empty()) fuzz::fail("the diagnostic does not end in one empty line: '%s'", out.c_str());
    if (++lines != expected_lines)
        fuzz::fail("%zu diagnostic lines, not %zu: '%s'", lines, expected_lines, out.c_str());
}

// What a run ended in, as both passes must end alike: the status, the
// report, and the diagnostic with its code positions left out.
struct Outcome {
    std::int32_t status;
    bool has_report;
    Entry report;
    std::string diagnostic;
    bool operator==(const Outcome&) const = default;
};

std::string without_positions(const std::string& diagnostic) {
    std::string out = diagnostic;
    for (std::size_t at = 0; (at = out.find('$', at)) != std::string::npos; ++at)
        if (is_hex_position(std::string_view(out).substr(at + 1, 8))) out.replace(at + 1, 8, "........");
    return out;
}

Outcome check_run(const Snapshot& before, const Snapshot& after, std::string_view points) {
    const std::string out = diagnostic_output();
    if (halt_status == 0) {
        if (!out.empty()) fuzz::fail("standard output on a verdict: '%s'", out.c_str());
        const auto report = after.find("report");
        if (report == after.end() || !S_ISREG(report->second.mode)) fuzz::fail("status 0 without a report file");
        check_report(report->second.content);
    } else if (halt_status == textio::FATAL_STATUS) {
        check_diagnostic(out, points);
        const auto was = before.find("report");
        const auto is = after.find("report");
        if ((was == before.end()) != (is == after.end()) || (was != before.end() && !(was->second == is->second)))
            fuzz::fail("the report changed on a fatal stop");
    } else {
        fuzz::fail("halt with status %d", halt_status);
    }
    if (textio::io_error != 0) fuzz::fail("I/O error %u left pending", textio::io_error);
    for (const auto& [name, entry] : after)
        if (name != "report" && (!before.contains(name) || !(before.at(name) == entry)))
            fuzz::fail("%s was written", name.c_str());
    for (const auto& [name, entry] : before)
        if (name != "report" && !after.contains(name)) fuzz::fail("%s was removed", name.c_str());
    if (checker::state.E != nullptr) {
        const checker::EDGE& zero = checker::state.E[0];
        if (zero.W != 0 || zero.A != 0 || zero.B != 0) fuzz::fail("edge entry 0 was written");
    }
    const auto report = after.find("report");
    return {halt_status, report != after.end(), report != after.end() ? report->second : Entry{},
            without_positions(out)};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    run_directory = fuzz::private_directory();
    const int diagnostic = memfd_create("diagnostic", 0);
    if (diagnostic < 0 || dup2(diagnostic, STDOUT_FILENO) < 0) fuzz::fail("cannot capture standard output");
    start_checker_keeping_fault_handlers();
    textio::halt_hook = on_halt;
    return 0;
}

namespace {

// One judging of the input from a fresh run directory, by the pass that
// TABLE_PASS says.
Outcome judge(const std::vector<std::string_view>& parts, bool table_pass) {
    const auto control = [&](std::size_t i) {
        return i < parts[0].size() ? static_cast<unsigned>(static_cast<unsigned char>(parts[0][i])) : 0u;
    };
    const std::string points(parts[1].substr(0, parts[1].find('\0')));
    const unsigned choices[] = {control(0), control(0) >> 3, control(1)};

    // The run's own directory only while it runs: libFuzzer reads and writes
    // its corpus and artifacts relative to where it was started.
    const int started_in = open(".", O_RDONLY | O_DIRECTORY);
    if (started_in < 0 || chdir(run_directory.c_str()) != 0) fuzz::fail("cannot enter %s", run_directory.c_str());
    mkdir("dir", 0755);
    std::string names[3];
    for (std::size_t i = 0; i < 3; ++i) {
        fuzz::write_file(OWN_FILES[i].name, parts[2 + i]);
        names[i] = argument_name(choices[i], OWN_FILES[i], ((control(1) >> 3) & 3) == 3);
        if ((choices[i] & 7) == 6) fuzz::write_file(long_name(OWN_FILES[i].long_name_letter), parts[2 + i]);
    }
    write_report_before(control(1) >> 3, parts[5]);
    const Snapshot before = snapshot();
    std::vector<int> held;
    hold_files(control(2), held);

    arguments[1] = const_cast<char*>(points.c_str());
    for (std::size_t i = 0; i < 3; ++i) arguments[2 + i] = names[i].data();
    checker::reset_state();
    clear_diagnostic_output();
    halt_status = -1;
    if (table_pass)
        setenv("MSTCHECK_TABLE_PASS", "1", 1);
    else
        unsetenv("MSTCHECK_TABLE_PASS");
    textio::take_test_switches();
    if (setjmp(run_end) == 0) checker::run();
    close_files_left_open();
    for (const int fd : held) close(fd);

    const Outcome outcome = check_run(before, snapshot(), points);
    if (checker::state.table_pass_forced != table_pass) fuzz::fail("the table pass was not forced as asked");
    checker::reset_state();
    clear_run_directory();
    if (fchdir(started_in) != 0) fuzz::fail("cannot go back to the starting directory");
    close(started_in);
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::sections(data, size, 6);
    const Outcome streamed = judge(parts, false);
    const Outcome table = judge(parts, true);
    if (!(streamed == table))
        fuzz::fail(
            "the passes differ: status %d, report '%s', diagnostic '%s'; with the table pass forced: status "
            "%d, report '%s', diagnostic '%s'",
            streamed.status, streamed.report.content.c_str(), streamed.diagnostic.c_str(), table.status,
            table.report.content.c_str(), table.diagnostic.c_str());
    return 0;
}
