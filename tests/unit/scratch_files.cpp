/*
 * Turns a case, its bytes and steps, into a real file and checks the scanner on it step by step.
 * run_by_both_paths builds the bytes once, and for each path open_data writes and opens them,
 * run_script sends each step through perform, and reset_files clears up. The pending error and the
 * two text files are shared by all tests and outlive each fixture object, so they must be reset
 * between runs. SetUp has to make the directory before any name in it can be used.
 */
#include "scratch_files.h"

#include <cstdlib>
#include <fstream>

namespace unit {

textio::TextFile ScratchFiles::file;
textio::TextFile ScratchFiles::second;

Piece once(std::string text) { return {1, std::move(text)}; }
Piece repeated(std::int64_t times, std::string text) { return {times, std::move(text)}; }

// Joins the pieces in order: {2, "ab"} and {1, "c"} give "ababc". An empty list gives an empty
// file, and a count of zero adds nothing.
std::string bytes_of(const std::vector<Piece>& pieces) {
    std::string out;
    for (const Piece& p : pieces)
        for (std::int64_t i = 0; i < p.times; ++i) out += p.text;
    return out;
}

Step read_signed(std::int32_t value, std::uint16_t sticky) { return {Op::read_signed, value, sticky}; }
// The 64-bit result keeps values above 2147483647 positive, so signed and unsigned reads can share
// one field.
Step read_unsigned(std::uint32_t value, std::uint16_t sticky) { return {Op::read_unsigned, value, sticky}; }
Step skip_line(std::uint16_t sticky) { return {Op::skip_line, 0, sticky}; }
Step at_end(bool answer, std::uint16_t sticky) { return {Op::at_end, answer, sticky}; }
Step only_zeros(bool answer, std::uint16_t sticky) { return {Op::only_zeros, answer, sticky}; }
Step close(std::uint16_t sticky) { return {Op::close, 0, sticky}; }
// Here the code is the step's result; the pending error must be 0 afterwards, because taking it
// clears it.
Step take_error(std::uint16_t code) { return {Op::take_error, code, 0}; }

namespace {

const char* op_name(Op op) {
    switch (op) {
        case Op::read_signed: return "signed read";
        case Op::read_unsigned: return "unsigned read";
        case Op::skip_line: return "line skip";
        case Op::at_end: return "end-of-data test";
        case Op::only_zeros: return "reads_only_zeros";
        case Op::close: return "close";
        case Op::take_error: return "take I/O error";
    }
    return "?";
}

// Brings every answer to one 64-bit number, with 0 for operations that return nothing, to match
// the 0 their steps expect. The end-of-data test, close and taking the error are the same calls on
// both paths.
std::int64_t perform(textio::TextFile& f, Op op, Path path) {
    switch (op) {
        case Op::read_signed: return read_signed_by(path, f);
        case Op::read_unsigned: return read_unsigned_by(path, f);
        case Op::skip_line: skip_line_by(path, f); return 0;
        case Op::at_end: return textio::at_end_of_data(f);
        case Op::only_zeros: return reads_only_zeros_by(path, f);
        case Op::close: textio::close(f); return 0;
        case Op::take_error: return textio::take_io_error();
    }
    return 0;
}

}  // namespace

const char* path_name(Path path) { return path == Path::in_place ? "in place" : "general rules"; }

std::int32_t read_signed_by(Path path, textio::TextFile& f) {
    return path == Path::in_place ? textio::read_signed(f) : textio::read_signed_general(f);
}
std::uint32_t read_unsigned_by(Path path, textio::TextFile& f) {
    return path == Path::in_place ? textio::read_unsigned(f) : textio::read_unsigned_general(f);
}
void skip_line_by(Path path, textio::TextFile& f) {
    if (path == Path::in_place)
        textio::skip_line(f);
    else
        textio::skip_line_general(f);
}
bool reads_only_zeros_by(Path path, textio::TextFile& f) {
    return path == Path::in_place ? textio::reads_only_zeros(f) : textio::reads_only_zeros_general(f);
}

// The order matters, as each read moves the file on: "1 2 -3 x" gives 1, 2 and -3, and the skip
// drops the x. After an invalid number the error stays pending, so the later reads give 0 and the
// line is not skipped.
textio::LineOfThree line_by_general_steps(textio::TextFile& f) {
    textio::LineOfThree l{};
    l.a = textio::read_unsigned_general(f);
    l.b = textio::read_unsigned_general(f);
    l.c = textio::read_signed_general(f);
    textio::skip_line_general(f);
    return l;
}

void run_script(textio::TextFile& f, const std::vector<Step>& steps, Path path) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i + 1 << ": " << op_name(s.op) << ", " << path_name(path));
        const std::int64_t result = perform(f, s.op, path);
        EXPECT_EQ(result, s.result);
        // Looks at the error without taking it, so that it stays pending for the next step.
        EXPECT_EQ(textio::io_error, s.sticky);
    }
}

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

std::string case_name(const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; }

void ScratchFiles::SetUp() {
    textio::io_error = 0;
    std::string pattern = (std::filesystem::temp_directory_path() / "unit_scanner_XXXXXX").string();
    // mkdtemp writes the unique name over the six X's, so it needs a buffer it may change.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
}

void ScratchFiles::reset_files() {
    // Cleared first because close does nothing while an error is pending, and the file would stay
    // open. Only reading files are closed, since closing a closed one raises IO_NOT_OPEN.
    textio::io_error = 0;
    for (textio::TextFile* f : {&file, &second})
        if (f->state == textio::FileState::reading) textio::close(*f);
    textio::io_error = 0;
}

void ScratchFiles::run_by_both_paths(const ScriptCase& c) {
    const std::string bytes = bytes_of(c.bytes);
    for (const Path path : BOTH_PATHS) {
        open_data(bytes);
        run_script(file, c.steps, path);
        reset_files();
    }
}

void ScratchFiles::TearDown() {
    reset_files();
    // With an error code, remove_all reports a failed removal here instead of throwing out of
    // TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string ScratchFiles::path(const std::string& name) const { return (directory_ / name).string(); }

std::string ScratchFiles::write(const std::string& name, std::string_view bytes) {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    // Writes by length, so zero bytes in the data are kept. The stream closes on return, before
    // open_data opens the file.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << p;
    return p;
}

void ScratchFiles::open_data(std::string_view bytes) {
    const std::string p = write("data", bytes);
    textio::open_for_reading(file, p.c_str());
    ASSERT_EQ(textio::io_error, 0) << "opening " << p;
    ASSERT_EQ(file.state, textio::FileState::reading);
}

}  // namespace unit
