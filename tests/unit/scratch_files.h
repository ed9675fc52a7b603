// Real files for the scanner tests, and short scripts of scanner operations
// with the result and the sticky I/O error expected after each one, run
// through the scanner's operations and through the general rules alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "textio/textfile.h"

namespace unit {

// A run of bytes repeated TIMES: lets a case describe a file of several
// megabytes without building it until the test runs.
struct Piece {
    std::int64_t times;
    std::string text;
};
Piece once(std::string text);
Piece repeated(std::int64_t times, std::string text);
std::string bytes_of(const std::vector<Piece>& pieces);

enum class Op { read_signed, read_unsigned, skip_line, at_end, only_zeros, close, take_error };

struct Step {
    Op op;
    std::int64_t result;   // value read, 0/1 for a test, the code taken
    std::uint16_t sticky;  // the sticky I/O error right after the step
};
Step read_signed(std::int32_t value, std::uint16_t sticky = 0);
Step read_unsigned(std::uint32_t value, std::uint16_t sticky = 0);
Step skip_line(std::uint16_t sticky = 0);
Step at_end(bool answer, std::uint16_t sticky = 0);
Step only_zeros(bool answer, std::uint16_t sticky = 0);
Step close(std::uint16_t sticky = 0);
Step take_error(std::uint16_t code);

// The scanner's own operations, which take plain bytes in place
// (textio/fast_paths.h), or their twins, the general rules alone: every
// script and table runs through both in the same binary.
enum class Path { in_place, general };
inline constexpr Path BOTH_PATHS[] = {Path::in_place, Path::general};
const char* path_name(Path path);

std::int32_t read_signed_by(Path path, textio::TextFile& f);
std::uint32_t read_unsigned_by(Path path, textio::TextFile& f);
void skip_line_by(Path path, textio::TextFile& f);
bool reads_only_zeros_by(Path path, textio::TextFile& f);

// The plain twin of every line read of three numbers: the general rules,
// step by step.
textio::LineOfThree line_by_general_steps(textio::TextFile& f);

// Performs STEPS on F by PATH and checks every result and the sticky error
// after it.
void run_script(textio::TextFile& f, const std::vector<Step>& steps, Path path = Path::in_place);

struct ScriptCase {
    std::string name;
    std::vector<Piece> bytes;
    std::vector<Step> steps;
};
// Keeps a failing case's report short: the bytes can run to megabytes.
void PrintTo(const ScriptCase& c, std::ostream* os);
std::string case_name(const testing::TestParamInfo<ScriptCase>& info);

// A fresh directory per test and two text files. The text files are static
// because each holds a 1 MiB buffer; every test starts with no sticky error
// and leaves no file open, so that the next one can open the same names.
class ScratchFiles : public testing::Test {
protected:
    static textio::TextFile file;
    static textio::TextFile second;

    void SetUp() override;
    void TearDown() override;

    std::string write(const std::string& name, std::string_view bytes);
    std::string path(const std::string& name) const;
    // Writes BYTES to the file "data" and opens it as `file`.
    void open_data(std::string_view bytes);
    // No sticky error and no file open, as at the start of a test.
    static void reset_files();
    // Runs C's script on its bytes by each path in turn.
    void run_by_both_paths(const ScriptCase& c);

private:
    std::filesystem::path directory_;
};

class ScannerScript : public ScratchFiles, public testing::WithParamInterface<ScriptCase> {};

}  // namespace unit
