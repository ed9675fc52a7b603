// The read buffer's end must be invisible: tokens, the token cut, the end
// mark, line ends and the end-of-data look-ahead behave the same wherever
// the buffer boundary falls. B is the buffer size, so a file's byte B is the
// first byte of the second refill.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "textio/textfile.h"

namespace unit {
namespace {

using textio::IO_INVALID_INPUT;

constexpr std::int64_t B = textio::BUFFER_BYTES;

Piece blanks(std::int64_t n) { return repeated(n, " "); }

const std::string zeros254(254, '0');

// The file "7", blanks, then TAIL with its first K bytes at the end of the
// first buffer. The 7 is read first, so that the buffer is full when the
// tail is reached and the in-place paths meet the boundary themselves.
ScriptCase split(std::string name, std::int64_t k, std::string tail, std::vector<Step> steps) {
    steps.insert(steps.begin(), read_signed(7));
    return {std::move(name), {once("7"), blanks(B - 1 - k), once(std::move(tail))}, std::move(steps)};
}

const std::vector<ScriptCase> BOUNDARY_SCRIPTS = {
    // Decimal tokens with the boundary after each of their bytes.
    split("token_1_of_5_bytes_before_boundary", 1, "12345\n6", {read_signed(12345), read_signed(6)}),
    split("token_3_of_5_bytes_before_boundary", 3, "12345\n6", {read_signed(12345), read_signed(6)}),
    split("token_4_of_5_bytes_before_boundary", 4, "12345\n6", {read_signed(12345), read_signed(6)}),
    split("token_ends_at_boundary", 5, "12345\n6", {read_signed(12345), read_signed(6), at_end(true)}),
    split("unsigned_token_ends_at_boundary", 5, "12345\n6", {read_unsigned(12345), read_unsigned(6)}),
    split("token_ends_at_boundary_and_end_of_file", 5, "12345",
          {read_signed(12345), only_zeros(true), at_end(true), read_signed(0)}),
    split("token_starts_at_boundary", 0, "12345 6", {read_signed(12345), read_signed(6)}),
    split("blank_at_boundary_ends_token", 6, "12345 6", {read_signed(12345), read_signed(6)}),
    split("sign_alone_before_boundary", 1, "-2147483648 1", {read_signed(-2147483648LL), read_signed(1)}),
    split("sign_and_digit_before_boundary", 2, "-12 1", {read_signed(-12), read_signed(1)}),
    split("unsigned_minus_before_boundary", 1, "-1 5",
          {read_unsigned(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), read_unsigned(5)}),
    split("prefix_split_by_boundary", 1, "0x1F 5", {read_signed(31), read_signed(5)}),
    split("unsigned_limit_split_by_boundary", 5, "4294967295\n4294967296",
          {read_unsigned(4294967295u), read_unsigned(0, IO_INVALID_INPUT)}),
    split("signed_limit_split_by_boundary", 6, "2147483648 7",
          {read_signed(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), read_signed(7)}),
    split("invalid_token_split_by_boundary", 2, "12a 7",
          {read_signed(0, IO_INVALID_INPUT), take_error(IO_INVALID_INPUT), read_signed(7)}),
    // The same split met by the first read of a file, before any refill.
    {"first_read_token_split_by_boundary", {blanks(B - 3), once("12345\n6")}, {read_signed(12345), read_signed(6)}},

    // The 255-byte cut with the boundary inside the token, at the cut, and
    // just behind it.
    split("token_cut_boundary_inside", 100, zeros254 + "12", {read_signed(1), read_signed(2), at_end(true)}),
    split("token_cut_at_boundary", 255, zeros254 + "12", {read_signed(1), read_signed(2), at_end(true)}),
    split("token_cut_one_byte_behind_boundary", 254, zeros254 + "12", {read_signed(1), read_signed(2), at_end(true)}),

    // Byte 26 on either side of the boundary.
    split("end_mark_first_in_second_buffer", 2,
          "12\x1a"
          "34",
          {read_signed(12), only_zeros(true), read_signed(0), at_end(true), skip_line(), read_signed(0)}),
    split("end_mark_last_in_first_buffer", 3,
          "12\x1a"
          "34",
          {read_signed(12), only_zeros(true), at_end(true), read_signed(0), skip_line(), read_signed(0)}),

    // Line ends split by the boundary.
    split("cr_lf_split_by_boundary", 4, "1 2\r\n3\n4",
          {read_signed(1), read_signed(2), skip_line(), skip_line(), read_signed(4)}),
    split("lf_cr_split_by_boundary", 2, "1\n\r2\n3", {read_signed(1), skip_line(), skip_line(), read_signed(2)}),
    split("cr_alone_before_boundary", 2, "1\r2\n3", {read_signed(1), skip_line(), skip_line(), read_signed(3)}),
    split("lf_last_in_first_buffer", 2, "1\n2\n3", {read_signed(1), skip_line(), skip_line(), read_signed(3)}),
    split("lf_lf_behind_boundary", 2, "1 2\n\n3\n4", {read_signed(1), skip_line(), skip_line(), read_signed(3)}),
    split("cr_lf_last_in_first_buffer", 3, "1\r\n2\n3", {read_signed(1), skip_line(), skip_line(), read_signed(3)}),
    {"line_longer_than_buffer",
     {once("1 "), repeated(B, "a"), once("\n5")},
     {read_signed(1), skip_line(), read_signed(5)}},
    {"line_skip_to_end_mark_past_boundary",
     {once("1 "), blanks(B), once("\x1a\n5")},
     {read_signed(1), skip_line(), at_end(true), read_signed(0)}},

    // The end-of-data test looking past the buffer; every operation after it
    // must see the bytes it would have seen without the test.
    {"at_end_data_in_next_buffer",
     {once("1"), blanks(B + 50), once("\n123456 7\n8")},
     {read_signed(1), at_end(false), skip_line(), read_signed(123456), skip_line(), read_signed(8), at_end(true)}},
    {"at_end_keeps_rest_of_first_buffer",
     {once("1"), blanks(B - 10), once("\n"), blanks(60), once("\n2\n3")},
     {read_signed(1), at_end(false), skip_line(), skip_line(), read_signed(2)}},
    {"at_end_data_two_buffers_on",
     {once("1"), blanks(2 * B), once("\n123456 7\n8")},
     {read_signed(1), at_end(false), skip_line(), read_signed(123456), skip_line(), read_signed(8), at_end(true)}},
    {"at_end_data_straddles_later_boundary",
     {once("1"), blanks(2 * B - 4), once("123456 7\n8")},
     {read_signed(1), at_end(false), read_signed(123456), skip_line(), read_signed(8)}},
    {"at_end_twice_then_line_skip",
     {once("1"), blanks(B + 10), once("\n2\n3")},
     {read_signed(1), at_end(false), at_end(false), skip_line(), read_signed(2), skip_line(), read_signed(3)}},
    {"at_end_then_line_skip_over_the_number_it_found",
     {once("1"), blanks(B + 10), once("2 3\n4")},
     {read_signed(1), at_end(false), skip_line(), read_signed(4), at_end(true)}},
    {"at_end_from_middle_of_buffer",
     {blanks(B / 2), once("5"), blanks(B), once("66\n")},
     {read_signed(5), at_end(false), at_end(false), only_zeros(false), read_signed(66), at_end(true)}},
    {"at_end_control_byte_in_next_buffer",
     {once("1"), blanks(B + 10), once("\x0c")},
     {read_signed(1), at_end(false), read_signed(0), at_end(true)}},
    {"at_end_end_of_file_in_next_buffer",
     {once("1"), blanks(B + 10)},
     {read_signed(1), at_end(true), at_end(true), read_signed(0), only_zeros(true), at_end(true)}},
    {"at_end_end_of_file_two_buffers_on",
     {once("1"), blanks(2 * B - 1)},
     {read_signed(1), at_end(true), read_signed(0), at_end(true)}},
    {"at_end_end_of_file_at_boundary",
     {once("1"), blanks(B - 1)},
     {read_signed(1), at_end(true), read_signed(0), at_end(true)}},
    {"at_end_end_mark_in_next_buffer",
     {once("1"), blanks(B + 10),
      once("\x1a"
           "9")},
     {read_signed(1), at_end(true), read_signed(0), at_end(true)}},
    {"at_end_blank_first_in_last_buffer",
     {once("7"), blanks(B - 2), once("8 ")},
     {read_signed(7), read_signed(8), at_end(true), only_zeros(false), read_signed(0), only_zeros(true)}},
    {"at_end_line_ends_past_boundary",
     {once("1"), repeated(B, "\r\n"), once("2\n3")},
     {read_signed(1), at_end(false), skip_line(), skip_line(), at_end(false), read_signed(2)}},

    // reads_only_zeros on either side of the end of the data.
    split("only_zeros_file_ends_at_boundary", 3, "123",
          {only_zeros(false), read_signed(123), only_zeros(true), read_signed(0)}),
    split("only_zeros_data_in_next_buffer", 2, "12\n7",
          {read_signed(12), only_zeros(false), read_signed(7), only_zeros(true)}),
    split("only_zeros_at_end_mark_after_boundary", 2, "12\x1a", {read_signed(12), only_zeros(true), read_signed(0)}),
    {"only_zeros_after_look_ahead",
     {once("1"), blanks(B + 3), once("7")},
     {read_signed(1), at_end(false), only_zeros(false), read_signed(7), only_zeros(true)}},
};

using BufferBoundary = ScannerScript;

TEST_P(BufferBoundary, RunsInPlaceAndByTheGeneralRules) { run_by_both_paths(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Scanner, BufferBoundary, testing::ValuesIn(BOUNDARY_SCRIPTS), case_name);

// Numbers of every length and notation, with every kind of separator, over
// several buffers: each boundary falls somewhere else in a token or a blank
// run, and the in-place and the general conversion must agree throughout.
struct Written {
    std::string bytes;
    std::vector<std::int32_t> values;
};

Written numbers_over_buffers(std::int64_t at_least) {
    static const char* const SEPARATORS[] = {" ", "\n", "\r\n", "\t", "  ", "\x0c", "\r"};
    Written w;
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    char text[48];
    while (static_cast<std::int64_t>(w.bytes.size()) < at_least) {
        const std::uint32_t r = next();
        const std::uint32_t digits = 1 + (r >> 8) % 10;
        std::uint64_t limit = 1;
        for (std::uint32_t d = 0; d < digits; ++d) limit *= 10;
        if (limit > 2147483648u) limit = 2147483648u;
        const auto magnitude = static_cast<std::int32_t>(next() % limit);
        const std::int32_t value = r & 1 ? -magnitude : magnitude;
        switch (r >> 29) {
            case 0: std::snprintf(text, sizeof text, "$%X", static_cast<unsigned>(value)); break;
            case 1: std::snprintf(text, sizeof text, "%s%d", value >= 0 ? "+" : "", value); break;
            case 2: std::snprintf(text, sizeof text, "%012d", value); break;
            default: std::snprintf(text, sizeof text, "%d", value); break;
        }
        if (!w.values.empty()) w.bytes += SEPARATORS[(r >> 4) % 7];
        w.bytes += text;
        w.values.push_back(value);
    }
    return w;
}

using ScannerOverBuffers = ScratchFiles;

TEST_F(ScannerOverBuffers, ReadsEveryNumberBack) {
    const Written w = numbers_over_buffers(3 * B + 1000);
    for (const Path path : BOTH_PATHS) {
        SCOPED_TRACE(path_name(path));
        open_data(w.bytes);
        for (std::size_t i = 0; i < w.values.size(); ++i) {
            ASSERT_FALSE(textio::at_end_of_data(file)) << "before number " << i;
            ASSERT_EQ(read_signed_by(path, file), w.values[i]) << "number " << i;
            ASSERT_EQ(textio::io_error, 0) << "number " << i;
        }
        EXPECT_TRUE(textio::at_end_of_data(file));
        EXPECT_TRUE(reads_only_zeros_by(path, file));
        reset_files();
    }
}

// The offset of the next byte is where the bytes say it is after every read,
// across refills and after a look-ahead that had to read the next buffer.
TEST_F(ScannerOverBuffers, NextByteOffsetFollowsTheReads) {
    const Written w = numbers_over_buffers(3 * B + 1000);
    const std::string bytes = w.bytes + std::string(B + 10, ' ') + "\n5";
    open_data(bytes);
    std::size_t from = 0;
    for (std::size_t i = 0; i < w.values.size(); ++i) {
        ASSERT_FALSE(textio::at_end_of_data(file)) << "before number " << i;
        textio::read_signed(file);
        from = bytes.find_first_of(" \n\r\t\x0c", bytes.find_first_not_of(" \n\r\t\x0c", from));
        if (from == std::string::npos) from = w.bytes.size();
        ASSERT_EQ(textio::next_byte_offset(file), static_cast<std::int64_t>(from)) << "number " << i;
    }
    EXPECT_FALSE(textio::at_end_of_data(file));
    EXPECT_EQ(textio::next_byte_offset(file), static_cast<std::int64_t>(w.bytes.size()));
    EXPECT_EQ(textio::read_signed(file), 5);
    EXPECT_EQ(textio::next_byte_offset(file), static_cast<std::int64_t>(bytes.size()));
}

}  // namespace
}  // namespace unit
