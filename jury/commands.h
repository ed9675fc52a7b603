// The subcommands; each returns the exit status: 0 done / sound, 1 no tree /
// not sound, 2 a file cannot be read or written.
#pragma once

#include <string>
#include <vector>

namespace jury {

// The tree to standard output, or, with OUTPUT_NAME, in place of that file
// (jury/new_file.h): never written in part.
int write_answer(const char* input_name, const char* output_name);
int validate(const char* input_name, const char* answer_name);

// A test judged: its status, the verdict line's text and the lines of its
// findings (or of the files that cannot be read).
struct Outcome {
    int status;
    std::string verdict;
    std::vector<std::string> lines;
};
Outcome judge_test(const char* input_name, const char* answer_name);

// An answer made: its status and, on 0, the tree's text; the lines of what
// keeps it from being written, or of a test not sound, for standard error.
struct Answer {
    int status;
    std::string tree;
    std::vector<std::string> notes;
};
Answer make_answer(const char* input_name);

// Every test of FOLDER: the folders in it that hold "input" and "answer",
// and the pairs NAME.in, NAME.ans in it.
int validate_set(const char* folder);
// Writes each missing "answer" of a test folder, and each missing NAME.ans
// of a NAME.in.
int write_answers(const char* folder);

// A problem package of the tests of FOLDER in the new folder DIR, SAMPLES
// (names of its tests) as the samples, the smallest test when there are
// none (and none of a single test).
// In the legacy format (problemtools, DOMjudge) or in 2025-09 (BAPCtools).
enum class PackageFormat { legacy, v2025_09 };
int write_package(const char* folder, const char* dir, const std::vector<std::string>& samples, PackageFormat format);

// mstjury stress: WORDS are the words after "stress".
int stress(const std::vector<std::string>& words);

}  // namespace jury
