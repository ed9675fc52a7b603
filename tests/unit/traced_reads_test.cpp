// The traced reads against the scanner's own: on every source of the table,
// placed so that the read buffer's end falls before each of its bytes in
// turn, the same operations must yield the same values and leave the file
// at the same byte, an invalid token told where the scanner sets code 106;
// what a read tells of its token (its bytes, a line end before it, a cut,
// where the data ended) and the text a line skip passed over must be what
// the bytes hold, and the line each traced place names the line that the
// bytes before it make. The in-place edge line is held to its plain twin
// the same way, by each of the checker's steps.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jury/traced_reads.h"
#include "scratch_files.h"
#include "textio/textfile.h"

namespace unit {
namespace {

constexpr std::int64_t B = textio::BUFFER_BYTES;

const std::vector<std::string> SOURCES = {
    "1 2 5\n2 3 4\n1 3 7\n",
    "1 2 5\r\n2 3 4\r\n",
    "1 2 5\r2 3 4\r\r1 3 7",
    "1 2 5\n\r2 3 4\n\n\n7 8 9",
    "4  5 6\n7 8\t 9\n1\t2\t3\t\n",
    "  1\t2  -5 junk here\n4 5 6 7\n",
    "1\n2\n3\n4 5\n6\n",
    "1 2\n3 4 5\n",
    "+1 $2 -0x10\n%101 &17 x1F\n",
    "-1 2 3\n1 -2 3\n1 2 4294967295\n4294967296 1 1\n",
    "12abc 5 6\n1.5 1e3 --1\n",
    "1 2 " + std::string(300, '0') + "5\n7 8 9\n",
    std::string(255, '9') + " 1 2\n",
    "1 2 3\x1a 4 5 6\n",
    "1 2 3\n\x1a",
    "1 2 3\r\x1a\n",
    "\x0c"
    "1\x00"
    "2 3\n",
    "2147483647 -2147483648 2147483648\n-2147483649 1 1\n",
    // The widest numbers of the usual line, each then one digit wider, and
    // the usual line with text or a CR behind it.
    "4096 9999 999999999\n10000 1 1\n1 10000 1\n1 2 1000000000\n9999 1 12345678 x\n7 8 99999999\r\n",
};

// The line of each byte of DATA, and of the place behind it: line ends are
// LF, CR and CR LF.
std::vector<std::int32_t> lines_of(const std::string& data) {
    std::vector<std::int32_t> line(data.size() + 1, 1);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const bool ends = data[i] == '\n' || (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n'));
        line[i + 1] = line[i] + (ends ? 1 : 0);
    }
    return line;
}

// A first line that fills the buffer up to SOURCE, whose first K bytes then
// lie at the buffer's end, or nothing for K < 0. A skip takes it at once.
std::string first_line(std::int64_t k, const std::string& start) {
    if (k < 0) return "";
    return start + std::string(static_cast<std::size_t>(B - k - 1) - start.size(), 'x') + "\n";
}

// The files of a case: the first line, then the source; the lines of the
// source's bytes.
struct Placed {
    std::string data;
    std::int64_t base;  // where the source starts
    std::vector<std::int32_t> source_lines;

    Placed(const std::string& source, std::int64_t k, const std::string& start)
        : data(first_line(k, start) + source),
          base(static_cast<std::int64_t>(data.size() - source.size())),
          source_lines(lines_of(source)) {}

    std::int32_t line_at(std::int64_t at) const {
        if (at < base) return 1;
        return source_lines[static_cast<std::size_t>(at - base)] + (base > 0 ? 1 : 0);
    }
};

enum class Op { unsigned_read, signed_read, skip };

// The operations of the checker's readers, line reads of three and of two
// and plain reads, in turn.
const std::vector<Op> PATTERN = {Op::unsigned_read, Op::unsigned_read, Op::signed_read, Op::skip,
                                 Op::signed_read,   Op::signed_read,   Op::skip,        Op::signed_read};

class TracedReads : public ScratchFiles {
protected:
    void open_both(const std::string& data) {
        textio::open_for_reading(file, write("scanner", data).c_str());
        textio::open_for_reading(second, write("traced", data).c_str());
        ASSERT_EQ(textio::io_error, 0);
    }

    // START, text and a line end, then SOURCE, as both readers meet them on
    // a smaller buffer: one that ends before SOURCE's byte K, read already;
    // SOURCE alone for K < 0. The bytes behind it come from the files. The in-place
    // reads know the buffer's end by its sentinel alone, so this buffer is
    // theirs as the full one is, and a placement skips no megabyte of text.
    void open_both_placed(const std::string& source, std::int64_t k, const std::string& start) {
        if (k < 0) return open_both(source);
        const std::string first = start + std::string(SHORT_LINE_TEXT_BYTES, 'x') + "\n";
        open_both(source.substr(static_cast<std::size_t>(k)));
        const std::string read = first + source.substr(0, static_cast<std::size_t>(k));
        for (textio::TextFile* f : {&file, &second}) {
            std::copy(read.begin(), read.end(), f->buffer);
            f->end = static_cast<std::int32_t>(read.size());
            f->buffer[f->end] = 26;  // the sentinel behind the data
            f->position = 0;
            f->buffer_offset = 0;
        }
    }
    static constexpr std::size_t SHORT_LINE_TEXT_BYTES = 40;

    void close_both() {
        textio::close(file);
        textio::close(second);
    }

    void expect_line(const jury::Place& place, const Placed& placed) {
        if (place.at < 0) return;
        EXPECT_EQ(place.line, placed.line_at(place.at)) << "at byte " << place.at;
    }

    // What a read from FROM to END saw, against the bytes of DATA.
    static void expect_seen(const jury::TokenSeen& seen, const std::string& data, std::int64_t from, std::int64_t end) {
        const auto byte = [&](std::int64_t i) {
            return i < static_cast<std::int64_t>(data.size()) ? static_cast<unsigned char>(data[i]) : 0;
        };
        if (seen.size == 0) {
            EXPECT_EQ(seen.place.at, end) << "where the data ended";
            EXPECT_EQ(seen.end_mark, end < static_cast<std::int64_t>(data.size()));
        } else {
            EXPECT_EQ(std::string(seen.bytes, seen.bytes + seen.size),
                      data.substr(static_cast<std::size_t>(seen.place.at), static_cast<std::size_t>(seen.size)));
            EXPECT_EQ(seen.cut, seen.size == textio::TOKEN_MAX_BYTES && byte(end) > 32);
        }
        bool line_end = false;
        for (std::int64_t i = from; i < seen.place.at; ++i) line_end = line_end || byte(i) == '\n' || byte(i) == '\r';
        EXPECT_EQ(seen.line_end_before, line_end);
    }

    // Every source, placed at every buffer boundary: the traced reader's
    // in-place edge line against a twin reader's plain reads.
    void expect_in_place_lines_are_their_plain_twins();

    // The first token byte that a line skip from FROM to END passed over.
    static std::int64_t first_text(const std::string& data, std::int64_t from, std::int64_t end) {
        for (std::int64_t i = from; i < end; ++i)
            if (static_cast<unsigned char>(data[static_cast<std::size_t>(i)]) > 32) return i;
        return -1;
    }
};

TEST_F(TracedReads, SameBytesAndValuesAsTheScannerWhereverTheBufferEnds) {
    for (const std::string& source : SOURCES) {
        for (std::int64_t k = -1; k <= static_cast<std::int64_t>(source.size()); ++k) {
            const Placed placed(source, k, "");
            const std::string& data = placed.data;
            SCOPED_TRACE(testing::Message() << "source " << testing::PrintToString(source) << ", k " << k);
            open_both(data);
            jury::TracedReader traced(second);
            if (k >= 0) {
                jury::Place ignored;
                textio::skip_line(file);
                traced.skip_line(ignored);
            }
            for (std::size_t step = 0; step < 4 * PATTERN.size(); ++step) {
                SCOPED_TRACE(testing::Message() << "step " << step);
                jury::TokenSeen seen;
                jury::Place text;
                std::int64_t want = 0, got = 0;
                const Op op = PATTERN[step % PATTERN.size()];
                switch (op) {
                    case Op::unsigned_read: want = textio::read_unsigned(file); break;
                    case Op::signed_read: want = textio::read_signed(file); break;
                    case Op::skip: textio::skip_line(file); break;
                }
                const bool invalid = textio::take_io_error() == textio::IO_INVALID_INPUT;
                const std::int64_t from = textio::next_byte_offset(second);
                switch (op) {
                    case Op::unsigned_read: got = traced.read_unsigned(seen); break;
                    case Op::signed_read: got = traced.read_signed(seen); break;
                    case Op::skip: traced.skip_line(text); break;
                }
                expect_line(text, placed);
                EXPECT_EQ(got, want);
                EXPECT_EQ(seen.invalid, invalid);
                EXPECT_EQ(textio::io_error, 0);
                EXPECT_EQ(textio::next_byte_offset(second), textio::next_byte_offset(file));
                expect_line(seen.place, placed);
                expect_line(traced.here(), placed);
                const std::int64_t end = textio::next_byte_offset(second);
                if (op == Op::skip)
                    EXPECT_EQ(text.at, first_text(data, from, end));
                else
                    expect_seen(seen, data, from, end);
            }
            close_both();
        }
    }
}

// By both of the checker's steps where it has the SSE2 one: the jury takes
// that step as well.
TEST_F(TracedReads, InPlaceEdgeLineIsItsPlainTwin) {
    const textio::fast::Step step_limit = textio::fast::step_limit;
    for (const bool scalar : {false, true}) {
        SCOPED_TRACE(scalar ? "scalar step" : "SSE2 step where there is one");
        textio::fast::step_limit = scalar ? textio::fast::Step::scalar : textio::fast::Step::sse2;
        expect_in_place_lines_are_their_plain_twins();
    }
    textio::fast::step_limit = step_limit;
}

void TracedReads::expect_in_place_lines_are_their_plain_twins() {
    std::int64_t taken = 0;
    for (const std::string& source : SOURCES) {
        for (std::int64_t k = -1; k <= static_cast<std::int64_t>(source.size()); ++k) {
            // An edge line with text behind its numbers fills the buffer.
            SCOPED_TRACE(testing::Message() << "source " << testing::PrintToString(source) << ", k " << k);
            open_both_placed(source, k, "1 1 1 ");
            jury::TracedReader twin(file);
            jury::TracedReader traced(second);
            for (int line = 0; line < 7; ++line) {
                SCOPED_TRACE(testing::Message() << "line read " << line);
                jury::TokenSeen a, b, c;
                jury::Place text;
                const std::uint32_t va = twin.read_unsigned(a), vb = twin.read_unsigned(b);
                const std::int32_t vc = twin.read_signed(c);
                twin.skip_line(text);
                jury::EdgeLineSeen in_place;
                if (traced.plain_line(in_place)) {
                    ++taken;
                    EXPECT_EQ(in_place.numbers.a, va);
                    EXPECT_EQ(in_place.numbers.b, vb);
                    EXPECT_EQ(in_place.numbers.c, vc);
                    EXPECT_FALSE(a.invalid || b.invalid || c.invalid);
                    EXPECT_FALSE(a.line_end_before || b.line_end_before || c.line_end_before);
                    EXPECT_EQ(in_place.start.at, a.place.at);
                    EXPECT_EQ(in_place.start.line, a.place.line);
                    // One place stands for all three numbers: one blank apart.
                    EXPECT_EQ(b.place.at, a.place.at + a.size + 1);
                    EXPECT_EQ(c.place.at, b.place.at + b.size + 1);
                    EXPECT_EQ(in_place.text.at, text.at);
                    EXPECT_EQ(in_place.text.line, text.line);
                } else {
                    jury::TokenSeen seen;
                    jury::Place ignored;
                    traced.read_unsigned(seen);
                    traced.read_unsigned(seen);
                    traced.read_signed(seen);
                    traced.skip_line(ignored);
                }
                EXPECT_EQ(textio::io_error, 0);
                EXPECT_EQ(traced.here().at, twin.here().at);
                EXPECT_EQ(traced.here().line, twin.here().line);
            }
            close_both();
        }
    }
    if (textio::fast::ENABLED) {
        EXPECT_GT(taken, 0) << "no line was taken in place";
    }
}

}  // namespace
}  // namespace unit
