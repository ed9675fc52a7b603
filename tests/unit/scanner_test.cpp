// The scanner on real files: blanks, the end mark, the token cut, line
// skips, the end-of-data test, close, and the sticky I/O error.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "textio/textfile.h"

namespace unit {
namespace {

using namespace std::string_literals;
using textio::IO_INVALID_INPUT;
using textio::IO_NOT_FOR_INPUT;
using textio::IO_NOT_FOR_OUTPUT;
using textio::IO_NOT_OPEN;

// A run of token bytes is cut after 255, so these 254 zeros leave room for exactly one more digit.
// With "12" behind them the first token is the zeros and the 1, which reads as 1, and the 2 left
// over reads as the next number.
const std::string zeros254(254, '0');
// These fill a token by themselves, so whatever follows starts a new one: the minus in
// token_cut_rest_invalid stands alone and is invalid.
const std::string zeros255(255, '0');

// Each case is a name, the file's bytes and the steps to run in order on one open file. A step's
// last argument is the error that must be pending after it, 0 when left out; take_error instead
// names the code it must return, with nothing pending afterwards. Literals with a zero byte need
// the s suffix, or the string would end there, and "\x1a" is split from a following digit because
// a hex escape takes in every hex digit behind it.
const std::vector<ScriptCase> SCRIPTS = {
    {"empty_file",
     {},
     {at_end(true), read_signed(0), read_unsigned(0), skip_line(), at_end(true), only_zeros(true), close(),
      close(IO_NOT_OPEN)}},
    {"passed_over_blanks_only",
     {once("\t\n\r \n\r\n  ")},
     {at_end(true), read_signed(0), at_end(true), read_unsigned(0), skip_line(), read_signed(0)}},
    // The look-ahead past the buffer finds the end of the file; the blank it
    // started from is still data to reads_only_zeros, and no byte 26.
    {"blank_kept_after_end_of_data_test",
     {once(" ")},
     {at_end(true), only_zeros(false), read_signed(0), only_zeros(true)}},
    // Control bytes are blanks to a read but data to the end-of-data test.
    {"control_bytes_only", {once("\x01\x0c\0 \x1f"s)}, {at_end(false), read_signed(0), at_end(true), read_signed(0)}},
    {"number_and_lf", {once("42\n")}, {read_signed(42), at_end(true), read_signed(0), at_end(true), only_zeros(true)}},
    {"number_and_form_feed", {once("42\x0c")}, {read_signed(42), at_end(false), read_signed(0), at_end(true)}},
    {"number_and_zero_byte", {once("42\0"s)}, {read_signed(42), at_end(false), read_unsigned(0), at_end(true)}},
    {"number_at_end_of_file",
     {once("  42")},
     {at_end(false), read_signed(42), only_zeros(true), at_end(true), read_signed(0)}},

    // Byte 26 ends the data for good: no operation ever consumes it.
    {"end_mark_between_numbers",
     {once("12\x1a"
           "34")},
     {read_signed(12), only_zeros(true), read_signed(0), at_end(true), read_unsigned(0), skip_line(), read_signed(0),
      at_end(true)}},
    {"end_mark_after_passed_over_blanks",
     {once("7 \r\n\t\x1a 8")},
     {read_signed(7), at_end(true), read_signed(0), skip_line(), read_signed(0)}},
    {"end_mark_behind_control_byte",
     {once("7\x0c\x1a"
           "8")},
     {read_signed(7), at_end(false), read_signed(0), at_end(true), read_signed(0)}},
    {"end_mark_first",
     {once("\x1a"
           "5\n6")},
     {at_end(true), only_zeros(true), read_signed(0), skip_line(), read_signed(0), at_end(true)}},
    {"end_mark_ends_token", {once("-12\x1a")}, {read_signed(-12), read_signed(0), at_end(true)}},

    // A run of token bytes longer than 255 is cut; the rest is the next token.
    {"token_cut_after_255_bytes", {once(zeros254 + "12")}, {read_signed(1), read_signed(2), at_end(true)}},
    {"token_cut_unsigned", {once(zeros254 + "12")}, {read_unsigned(1), read_unsigned(2), at_end(true)}},
    {"token_of_exactly_255_bytes", {once(zeros254 + "7 8")}, {read_signed(7), read_signed(8)}},
    {"token_cut_rest_has_prefix", {once(zeros254 + "1$1F")}, {read_signed(1), read_signed(31)}},
    {"token_cut_sign_and_zeros", {once("-" + zeros254 + "5")}, {read_signed(0), read_signed(5)}},
    {"token_cut_rest_invalid",
     {once(zeros255 + "-")},
     {read_signed(0), read_signed(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), at_end(true)}},

    // Line reads: LF, CR and CR LF each end a line; LF CR and CR CR are two.
    {"line_end_lf", {once("1 2 3\n4")}, {read_signed(1), read_signed(2), skip_line(), read_signed(4)}},
    {"line_end_cr", {once("1 2 3\r4")}, {read_signed(1), read_signed(2), skip_line(), read_signed(4)}},
    {"line_end_cr_lf", {once("1 2 3\r\n4")}, {read_signed(1), read_signed(2), skip_line(), read_signed(4)}},
    {"cr_lf_is_one_line_end", {once("1\r\n2\n3")}, {read_signed(1), skip_line(), skip_line(), read_signed(3)}},
    {"lf_cr_is_two_line_ends", {once("1\n\r2\n3")}, {read_signed(1), skip_line(), skip_line(), read_signed(2)}},
    {"cr_cr_is_two_line_ends", {once("1\r\r2\n3")}, {read_signed(1), skip_line(), skip_line(), read_signed(2)}},
    {"line_read_of_three",
     {once("1 2\n3 4\n5")},
     {read_signed(1), read_signed(2), read_signed(3), skip_line(), read_signed(5), at_end(true)}},
    {"line_skip_takes_tokens_and_control_bytes", {once("abc 1.5 \x01\x0c\0\x1b x\n2"s)}, {skip_line(), read_signed(2)}},
    {"line_skip_on_last_line", {once("1 2")}, {read_signed(1), skip_line(), at_end(true), read_signed(0), skip_line()}},
    {"line_skip_cr_at_end_of_file",
     {once("1\r")},
     {read_signed(1), skip_line(), at_end(true), skip_line(), read_signed(0)}},
    {"line_skip_stops_at_end_mark",
     {once("1 2\x1a\n3")},
     {read_signed(1), skip_line(), at_end(true), skip_line(), read_signed(0)}},

    // After an invalid token every operation leaves the file alone until the
    // error is taken; then reading goes on directly behind the token.
    {"invalid_token_is_sticky",
     {once("12abc 7\n")},
     {read_signed(0, IO_INVALID_INPUT), read_signed(0, IO_INVALID_INPUT), read_unsigned(0, IO_INVALID_INPUT),
      at_end(true, IO_INVALID_INPUT), only_zeros(true, IO_INVALID_INPUT), skip_line(IO_INVALID_INPUT),
      close(IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), read_signed(7), at_end(true)}},
    {"reading_resumes_behind_invalid_token",
     {once("1.5\n9 10\n11")},
     {read_signed(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), skip_line(), read_signed(9)}},
    {"unsigned_read_rejects_minus",
     {once("-0 -5 6")},
     {read_unsigned(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), read_unsigned(0, IO_INVALID_INPUT),
      take_error(IO_INVALID_INPUT), read_unsigned(6)}},
    {"signed_read_takes_minus_zero", {once("-0 +7 007")}, {read_signed(0), read_signed(7), read_signed(7)}},
    {"invalid_signs_alone",
     {once("+ - $ 0x -x 5")},
     {read_signed(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), read_signed(0, IO_INVALID_INPUT),
      take_error(IO_INVALID_INPUT), read_signed(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT),
      read_signed(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), read_signed(0, IO_INVALID_INPUT),
      take_error(IO_INVALID_INPUT), read_signed(5)}},

    // A closed file: every operation sets 103 and changes nothing.
    {"operations_after_close",
     {once("5 6")},
     {read_signed(5), close(), read_signed(0, IO_NOT_OPEN), take_error(IO_NOT_OPEN), read_unsigned(0, IO_NOT_OPEN),
      take_error(IO_NOT_OPEN), skip_line(IO_NOT_OPEN), take_error(IO_NOT_OPEN), at_end(true, IO_NOT_OPEN),
      take_error(IO_NOT_OPEN), close(IO_NOT_OPEN), take_error(IO_NOT_OPEN)}},
};

// One table of expectations serves both paths, so a case passes only if the in-place operations
// and the general rules give the same results and errors on the same bytes.
TEST_P(ScannerScript, RunsInPlaceAndByTheGeneralRules) { run_by_both_paths(GetParam()); }

// The case name becomes part of the test name, so it must be unique in SCRIPTS and hold only
// letters, digits and underscores, which googletest checks.
INSTANTIATE_TEST_SUITE_P(Scanner, ScannerScript, testing::ValuesIn(SCRIPTS), case_name);

using ScannerFiles = ScratchFiles;

TEST_F(ScannerFiles, NeverOpenedFileGivesNotOpen) {
    // A file of its own, since an earlier test may have opened the shared ones. Static keeps its
    // large buffer off the stack.
    static textio::TextFile never_opened;
    // Each error is taken before the next operation, so that every operation has to raise
    // IO_NOT_OPEN itself; left pending, the first error would satisfy the later checks too. The
    // end-of-data test answers true even here, so a loop that reads until the end stops.
    run_script(never_opened,
               {read_signed(0, IO_NOT_OPEN), take_error(IO_NOT_OPEN), read_unsigned(0, IO_NOT_OPEN),
                take_error(IO_NOT_OPEN), skip_line(IO_NOT_OPEN), take_error(IO_NOT_OPEN), at_end(true, IO_NOT_OPEN),
                take_error(IO_NOT_OPEN), close(IO_NOT_OPEN), take_error(IO_NOT_OPEN)});
}

TEST_F(ScannerFiles, MissingFileGivesFileNotFound) {
    // The directory exists and only the last part of the name is absent: that gives 2, while an
    // absent directory gives 3 in the next test.
    textio::open_for_reading(file, path("missing").c_str());
    EXPECT_EQ(textio::take_io_error(), 2);
    EXPECT_EQ(file.state, textio::FileState::closed);
    run_script(file, {read_signed(0, IO_NOT_OPEN)});
}

TEST_F(ScannerFiles, MissingDirectoryGivesPathNotFound) {
    textio::open_for_reading(file, path("missing/data").c_str());
    EXPECT_EQ(textio::take_io_error(), 3);
    EXPECT_EQ(file.state, textio::FileState::closed);
}

TEST_F(ScannerFiles, DirectoryCannotBeOpened) {
    // An empty name makes path give the scratch directory itself, which exists, so the refusal is
    // 5 and not 2 or 3.
    textio::open_for_reading(file, path("").c_str());
    EXPECT_EQ(textio::take_io_error(), 5);
    EXPECT_EQ(file.state, textio::FileState::closed);
}

TEST_F(ScannerFiles, FileHeldByAnotherTextFileCannotBeOpened) {
    const std::string p = write("data", "17 18");
    textio::open_for_reading(file, p.c_str());
    ASSERT_EQ(textio::take_io_error(), 0);
    // The first text file now holds the file on disk, and the hold counts within one process too:
    // this open is refused and leaves second closed.
    textio::open_for_reading(second, p.c_str());
    EXPECT_EQ(textio::take_io_error(), 5);
    EXPECT_EQ(second.state, textio::FileState::closed);
    // Another spelling of the same name is the same file.
    textio::open_for_reading(second, path("./data").c_str());
    // Compared as text the two names differ, so this 5 shows that the hold follows the file and
    // not its spelling.
    EXPECT_EQ(textio::take_io_error(), 5);
    EXPECT_EQ(second.state, textio::FileState::closed);
    // The first holder is unharmed, and once it lets go the file opens.
    run_script(file, {read_signed(17), close()});
    // Closing ended the hold, so the open refused above now works. The new reader starts at the
    // beginning and gets 17 again, although the first one had already read it.
    textio::open_for_reading(second, p.c_str());
    ASSERT_EQ(textio::take_io_error(), 0);
    run_script(second, {read_signed(17), read_signed(18)});
}

// While an error is pending, an open neither opens the file nor replaces the error, whether the
// name exists or not.
TEST_F(ScannerFiles, OpenWhileErrorIsPendingOnlyBinds) {
    open_data("bad 1");
    const std::string other = write("other", "99");
    run_script(file, {read_signed(0, IO_INVALID_INPUT)});

    textio::open_for_reading(second, other.c_str());
    EXPECT_EQ(textio::io_error, IO_INVALID_INPUT);
    EXPECT_EQ(second.state, textio::FileState::closed);
    textio::open_for_reading(second, path("missing").c_str());
    EXPECT_EQ(textio::io_error, IO_INVALID_INPUT);

    EXPECT_EQ(textio::take_io_error(), IO_INVALID_INPUT);
    // With the error taken, second is still not open: the earlier open was dropped, not put off
    // until now.
    run_script(second, {read_signed(0, IO_NOT_OPEN), take_error(IO_NOT_OPEN)});
    // Nothing was left holding the other file.
    run_script(file, {close()});
    // Had the dropped open kept a hold on this file, it would be refused here with 5.
    textio::open_for_reading(file, other.c_str());
    ASSERT_EQ(textio::take_io_error(), 0);
    run_script(file, {read_signed(99)});
}

TEST_F(ScannerFiles, ReadingFromFileOpenForWritingGivesNotForInput) {
    textio::open_for_writing(second, path("out").c_str());
    ASSERT_EQ(textio::take_io_error(), 0);
    // Errors are taken one by one so that each operation must raise its own. The close at the end
    // is needed: reset_files closes only files open for reading, so second would otherwise stay
    // open into the next test.
    run_script(second,
               {read_signed(0, IO_NOT_FOR_INPUT), take_error(IO_NOT_FOR_INPUT), read_unsigned(0, IO_NOT_FOR_INPUT),
                take_error(IO_NOT_FOR_INPUT), skip_line(IO_NOT_FOR_INPUT), take_error(IO_NOT_FOR_INPUT),
                at_end(true, IO_NOT_FOR_INPUT), take_error(IO_NOT_FOR_INPUT), close()});
}

TEST_F(ScannerFiles, WritingToFileOpenForReadingGivesNotForOutput) {
    open_data("1");
    // The refused write must not disturb the reading side, which the read of 1 afterwards shows.
    textio::write_bytes(file, "x", 1);
    EXPECT_EQ(textio::take_io_error(), IO_NOT_FOR_OUTPUT);
    run_script(file, {read_signed(1)});
}

}  // namespace
}  // namespace unit
