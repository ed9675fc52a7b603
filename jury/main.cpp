// mstjury: the jury's tools for the tests of the minimum-spanning-tree task,
// reading every file by the checker's own rules.
//
//   mstjury answer INPUT [-o FILE]  writes a minimum spanning tree of task INPUT
//                                   as a reference answer: its edge numbers,
//                                   ascending, one a line; ties go to the
//                                   smaller edge number; to standard output,
//                                   or in place of FILE, replaced whole
//   mstjury answer FOLDER           writes each missing answer of its tests
//   mstjury validate INPUT ANSWER   lists, one a line, every problem and warning
//                                   of the test, and what the checker will do
//                                   with it; the last line is the verdict
//   mstjury validate FOLDER         the same for each test, a line each, and a
//                                   summary
//   mstjury package TESTS DIR [SAMPLE...]
//                                   writes a Kattis / DOMjudge problem package
//                                   of the sound tests of folder TESTS
//   mstjury stress [OPTIONS] -o FOLDER -- PROGRAM [ARGS...]
//                                   runs PROGRAM on random sound tests until one
//                                   fails, shrinks that test and writes it
//   mstjury explain INPUT OUTPUT ANSWER [--json] [--dot FILE] [--svg FILE]
//                   [--html FILE]   the checker's verdict on OUTPUT, by its own
//                                   pass, and the facts behind it, one a line
//   mstjury --help
//
// A FOLDER of tests holds test folders with "input" and "answer", or pairs
// NAME.in and NAME.ans, or both. Every file the tool writes is written
// beside its name and renamed over it (jury/new_file.h), so that checkers
// judging meanwhile read the old file or the new one, each whole.
//
// Exit status: 0 answer written / test sound (warnings allowed) / no test
// failed under stress; 1 no tree / problems listed / a failing test written;
// 2 a file cannot be read or written, standard output cannot be written, not
// enough memory, bad usage, or a program stress cannot run. explain: 0 the
// jury's files are sound, 1 a fault of the jury's (the checker stopped, or
// the reference is no minimum spanning tree), 2 as for the others.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "jury/commands.h"
#include "jury/explain.h"
#include "jury/findings.h"
#include "platform/platform.h"
#include "platform/tool_names.h"
#include "textio/runtime.h"

namespace {

const char* const USAGE =
    "usage: mstjury answer INPUT [-o FILE] | FOLDER\n"
    "       mstjury validate INPUT ANSWER | FOLDER\n"
    "       mstjury package [--format 2025-09] TESTS DIR [SAMPLE...]\n"
    "       mstjury stress [OPTIONS] -o FOLDER -- PROGRAM [ARGS...]\n"
    "       mstjury explain INPUT OUTPUT ANSWER [--json] [--dot FILE] [--svg FILE] [--html FILE]\n"
    "       mstjury --help\n";

const char* const HELP =
    "\n"
    "answer    writes to standard output the edge numbers of a minimum spanning tree of\n"
    "          points 1..NV of the task INPUT, one a line, in the form the checker reads\n"
    "          as a reference answer. Only edges with both end points in 1..NV and a cost\n"
    "          that is not negative are used; ties go to the smaller edge number.\n"
    "          With -o FILE the tree replaces FILE whole: written beside it, then renamed\n"
    "          over it, so that a checker judging meanwhile reads the old answer or the\n"
    "          new one, never a part (a shell redirect, > FILE, empties FILE first).\n"
    "          A link, a directory, a pipe or a device under FILE is left as it was.\n"
    "validate  reads the task INPUT and the reference ANSWER as the checker does and lists\n"
    "          every problem and warning, one a line, with what the checker will do; the\n"
    "          last line is the verdict.\n"
    "FOLDER    a folder of tests: folders that hold \"input\" and \"answer\", or pairs\n"
    "          NAME.in and NAME.ans. answer writes each missing answer (where nothing\n"
    "          stands under its name) and names what it could not write; validate gives a\n"
    "          verdict line for each test, its problems and warnings below it, then a\n"
    "          summary. A test with a file missing, or one that is no file to read (a\n"
    "          dangling link, a pipe, a device, a directory), is listed with why, and a\n"
    "          new file that a killed writer left beside a test's files is a warning.\n"
    "          The status is the worst of the tests.\n"
    "package   writes into the new folder DIR a problem package in the Kattis / DOMjudge\n"
    "          format of the tests of folder TESTS: problem.yaml, data/sample (the tests\n"
    "          named SAMPLE, else the smallest test, of two or more), data/secret, the\n"
    "          checker as the output validator, an input validator and\n"
    "          problem_statement/problem.en.tex (the input and output format; the name,\n"
    "          the story and the samples' explanation marked for the jury). Only the\n"
    "          jury's tests go in, and only sound ones in the strict form:\n"
    "          any other is named and nothing is written (status 1). With --format\n"
    "          2025-09, that version's layout (output_validator/, statement/, LF line\n"
    "          ends alone) with checker tests in data/valid_output and invalid_output.\n"
    "stress    runs PROGRAM (no shell) on random sound tests, the task on standard input\n"
    "          and its edge list on standard output (--files IN OUT: files of those names\n"
    "          in its folder), each run in a folder and a process group of its own, killed\n"
    "          with all it started at the time limit; the checker judges each output.\n"
    "          The first failure (a rejection, a crash, a time out) is shrunk, every\n"
    "          candidate a sound test judged again, and written as FOLDER/input, answer\n"
    "          and output, with the command that reruns it (status 1); no failure, 0.\n"
    "          --tests N (100)  --seed S (1)  --points A..B (1..10)  --edges C..D (0..30)\n"
    "          --costs E..F (0..1000000000: each test's largest cost, on a scale of digits)\n"
    "          --time-limit SEC (2)  --memory-limit MIB (256, of address space)\n"
    "          --keep-verdict (the shrunk test fails the same way)  --checker MSTCHECK\n"
    "          (default: the mstcheck beside mstjury). Not available on Windows.\n"
    "explain   runs the checker's own pass on the task INPUT, the contestant OUTPUT and the\n"
    "          reference ANSWER and prints its verdict (the report line in UTF-8, or the\n"
    "          diagnostic of a stop), what it means, and the facts behind it, one a line:\n"
    "          the exchange that makes a heavier tree cheaper, a cycle of listed edges, the\n"
    "          groups of points that the listed edges make and the cheapest edge between\n"
    "          two, the token that is no edge number, the jury's own faults. --json prints\n"
    "          one JSON object instead; --dot, --svg and --html write the picture (the\n"
    "          listed tree over the reference tree) as DOT, as SVG laid out by Graphviz,\n"
    "          and as one self-contained page.\n"
    "\n"
    "exit status:\n"
    "  0  answer: the tree is written; validate: the test is sound (warnings allowed)\n"
    "     stress: no test failed\n"
    "  1  answer: the task has no tree, or the checker stops on it (why, on standard\n"
    "     error); validate: problems are listed; stress: a test failed, and is written;\n"
    "     explain: the checker stops, or the reference is no minimum spanning tree\n"
    "  2  a file cannot be read or written, standard output cannot be written (a\n"
    "     closed pipe too), not enough memory, or bad usage\n"
    "     stress: also a program or the checker that cannot be run\n";

int bad_usage(const char* why) {
    if (why != nullptr) std::fprintf(stderr, "mstjury: %s\n", why);
    std::fputs(USAGE, stderr);
    return 2;
}

// The checker cuts a file name at 255 bytes; a longer one would name another
// file there than here.
bool names_fit(int argc, char** argv) {
    for (int i = 2; i < argc; ++i)
        if (std::strlen(argv[i]) > static_cast<std::size_t>(platform::NAME_MAX_BYTES)) return false;
    return true;
}

bool is_folder(const char* name) {
    std::error_code ignored;
    return std::filesystem::is_directory(platform::file_path(name), ignored);
}

// Every allocation that fails ends the run here, at once: the tool's memory
// grows with the files, and a file too large for the memory there is is a
// file that cannot be read.
[[noreturn]] void out_of_memory() {
    std::fputs("mstjury: not enough memory\n", stderr);
    std::_Exit(2);
}

// STATUS, or 2 when standard output did not take all that was written to it
// (a full disk, a closed descriptor): a partial answer or list is no result.
int written(int status) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    std::fputs("mstjury: standard output cannot be written\n", stderr);
    return 2;
}

// `mstjury validate tests | head` closes the pipe early, and a file-size
// limit stops a write: each is a write that fails, told as such with status
// 2 (and a new file removed, jury/new_file.h), where the signal would end the
// tool with no word and no status of its own.
void keep_failed_writes_as_errors() {
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
#if defined(SIGXFSZ)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int answer_command(int argc, char** argv) {
    const bool to_file = argc == 5 && std::string_view(argv[3]) == "-o";
    if (argc != 3 && !to_file) return bad_usage("wrong number of arguments");
    if (!names_fit(argc, argv)) return bad_usage("a file name longer than 255 bytes, which the checker cuts");
    if (!is_folder(argv[2])) return written(jury::write_answer(argv[2], to_file ? argv[4] : nullptr));
    if (to_file) return bad_usage("-o FILE goes with a task INPUT, not a folder");
    return written(jury::write_answers(argv[2]));
}

// [--format legacy|2025-09] TESTS DIR [SAMPLE...]
int package_command(int argc, char** argv) {
    int first = 2;
    jury::PackageFormat format = jury::PackageFormat::legacy;
    if (argc > 3 && std::string_view(argv[2]) == "--format") {
        const std::string_view name = argv[3];
        if (name == "2025-09")
            format = jury::PackageFormat::v2025_09;
        else if (name != "legacy")
            return bad_usage("--format takes legacy or 2025-09");
        first = 4;
    }
    if (argc < first + 2) return bad_usage("wrong number of arguments");
    if (!names_fit(argc, argv)) return bad_usage("a file name longer than 255 bytes, which the checker cuts");
    return written(jury::write_package(argv[first], argv[first + 1],
                                       std::vector<std::string>(argv + first + 2, argv + argc), format));
}

// explain's three files, then its options in any order.
int explain_command(int argc, char** argv) {
    std::vector<const char*> files;
    bool as_json = false;
    jury::PictureFiles pictures;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        const char** picture = word == "--dot"    ? &pictures.dot
                               : word == "--svg"  ? &pictures.svg
                               : word == "--html" ? &pictures.html
                                                  : nullptr;
        if (word == "--json") {
            as_json = true;
        } else if (picture != nullptr) {
            if (++i == argc) return bad_usage("--dot, --svg and --html each take a FILE");
            *picture = argv[i];
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.size() != 3) return bad_usage("explain takes INPUT OUTPUT ANSWER");
    if (!names_fit(argc, argv)) return bad_usage("a file name longer than 255 bytes, which the checker cuts");
    return written(jury::explain(files[0], files[1], files[2], as_json, pictures));
}

}  // namespace

int main(int system_argc, char** system_argv) {
    textio::take_test_switches();
    std::set_new_handler(out_of_memory);
    keep_failed_writes_as_errors();
    std::vector<std::string> arguments = platform::program_arguments(system_argc, system_argv);
    std::vector<char*> words;
    for (std::string& a : arguments) words.push_back(a.data());
    const int argc = static_cast<int>(words.size());
    char** const argv = words.data();
    if (argc < 2) return bad_usage(nullptr);
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(USAGE, stdout);
        std::fputs(HELP, stdout);
        return written(0);
    }
    if (command == "package") return package_command(argc, argv);
    if (command == "answer") return answer_command(argc, argv);
    if (command == "stress") return written(jury::stress(std::vector<std::string>(argv + 2, argv + argc)));
    if (command == "explain") return explain_command(argc, argv);
    if (command != "validate") {
        std::fprintf(stderr, "mstjury: unknown subcommand '%s'\n", jury::shown_name(argv[1]).c_str());
        return bad_usage(nullptr);
    }
    if (argc != 3 && argc != 4) return bad_usage("wrong number of arguments");
    if (!names_fit(argc, argv)) return bad_usage("a file name longer than 255 bytes, which the checker cuts");
    if (argc == 3) return written(jury::validate_set(argv[2]));
    return written(jury::validate(argv[2], argv[3]));
}
