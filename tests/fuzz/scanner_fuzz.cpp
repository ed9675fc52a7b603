// Fuzz target: the number scanner on arbitrary bytes under an arbitrary
// sequence of operations, held after every operation to the byte-at-a-time
// model of the reading rules: the same value, the same sticky I/O error, the
// same number of bytes consumed (so the end-of-data test consumes nothing
// and a byte 26 is never passed), and no byte read outside the record
// (AddressSanitizer). Each block step is also held to its plain twin, the
// per-line step, on the file's bytes, from each line start of the first
// blocks (scanner_calls.h).
//
// Input: HEADER, three bytes 254, then the file's bytes.
//   HEADER[0..2] how the file's bytes are laid out (fuzz::laid_out)
//   HEADER[3..] one operation per byte: low 4 bits (modulo 9) read signed,
//              read unsigned, line skip, end-of-data test, reads-only-zeros,
//              take I/O error, close, line of three then take I/O error, the
//              line reader (which passes over every other pair of lines of
//              the usual form); high 4 bits 8..15 repeat it 4, 16, .. 65536
//              times (the reader: let it read that many lines, else one)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "scanner_calls.h"
#include "scanner_model.h"
#include "textio/textfile.h"

namespace {

// Limits per input: operations, and bytes looked at. An end-of-data test at
// the start of a megabyte of blanks looks at all of them and reads the next
// buffer and the current one again: thousands of those are minutes, and
// nothing that a few of them would not show.
constexpr std::size_t OPERATIONS_MAX = 1 << 16;
constexpr std::size_t WORK_MAX = std::size_t{1} << 27;
textio::TextFile* const file = &fuzz::reading_file();

constexpr unsigned LINE_READER = 8;

unsigned operation(unsigned char op) { return (op & 15u) % 9; }

// One input's operations so far, and what the model says must hold.
struct Session {
    fuzz::ScannerModel model;
    std::size_t first_end_mark;
    std::size_t step = 0;
    std::size_t refilled = 0;  // bytes read again by look-aheads past the buffer
    // Where the buffer lay in the file when that was last held against the
    // file offset, and whether it must be again though it did not move.
    std::int64_t checked_start = -1;
    std::int32_t checked_end = -1;
    bool seeked = false;

    bool within_limits() const { return step < OPERATIONS_MAX && model.looked_at() + refilled < WORK_MAX; }
};

// Bytes consumed so far, as the file says (blanks that an end-of-data test
// set aside are not consumed). The buffer must end where the file offset
// stands; asking the system is most of the cost of a short operation, so it
// is asked again only when the buffer moved, or after an operation that
// seeks.
std::int64_t consumed(const char* op, Session& s) {
    const std::int64_t start = file->buffer_offset;
    if (s.seeked || start != s.checked_start || file->end != s.checked_end) {
        std::int64_t offset = 0;
        if (!platform::tell(file->handle, offset)) fuzz::fail("the file offset cannot be taken");
        if (offset != start + file->end)
            fuzz::fail("step %zu, %s: the buffer ends at %lld, the file offset is %lld", s.step, op,
                       (long long)(start + file->end), (long long)offset);
        s.checked_start = start;
        s.checked_end = file->end;
        s.seeked = false;
    }
    return textio::next_byte_offset(*file);
}

void compare(const char* op, std::int64_t real, std::int64_t model, Session& s) {
    const fuzz::ScannerModel& m = s.model;
    const std::size_t step = s.step;
    if (real != model) fuzz::fail("step %zu, %s: result %lld, model %lld", step, op, (long long)real, (long long)model);
    if (textio::io_error != m.io_error())
        fuzz::fail("step %zu, %s: I/O error %u, model %u", step, op, textio::io_error, m.io_error());
    const bool open = file->state == textio::FileState::reading;
    if (open != m.is_open()) fuzz::fail("step %zu, %s: open %d, model %d", step, op, open, m.is_open());
    if (!open) return;
    if (file->position < 0 || file->position > file->end || file->end > textio::BUFFER_BYTES)
        fuzz::fail("step %zu, %s: position %d, end %d", step, op, file->position, file->end);
    const std::int64_t at = consumed(op, s);
    if (at > static_cast<std::int64_t>(s.first_end_mark))
        fuzz::fail("step %zu, %s: consumed %lld bytes, past the byte 26 at %zu", step, op, (long long)at,
                   s.first_end_mark);
    if (at != static_cast<std::int64_t>(m.position()))
        fuzz::fail("step %zu, %s: consumed %lld bytes, model %zu", step, op, (long long)at, m.position());
}

// A line that the scanner read in one step against the model's steps one by
// one: two unsigned reads, a signed one and the line skip. The values and
// the sticky error are held to the model's at once; the position too, unless
// the line reader keeps it to itself (WHOLE false).
using LineNames = const char* const[3];
constexpr LineNames LINE_OF_THREE = {"line of three, first", "line of three, second", "line of three, third"};
constexpr LineNames READER_LINE = {"reader's line, first", "reader's line, second", "reader's line, third"};

void compare_value(const char* op, std::int64_t real, std::int64_t model, const Session& s) {
    if (real != model)
        fuzz::fail("step %zu, %s: result %lld, model %lld", s.step, op, (long long)real, (long long)model);
}

void compare_line(LineNames& names, const textio::LineOfThree& line, Session& s, bool whole = true) {
    const std::int64_t a = s.model.read_unsigned();
    const std::int64_t b = s.model.read_unsigned();
    const std::int64_t c = s.model.read_signed();
    s.model.skip_line();
    compare_value(names[0], line.a, a, s);
    compare_value(names[1], line.b, b, s);
    compare_value(names[2], line.c, c, s);
    if (textio::io_error != s.model.io_error())
        fuzz::fail("step %zu, %s: I/O error %u, model %u", s.step, names[2], textio::io_error, s.model.io_error());
    if (whole) compare(names[2], line.c, c, s);
}

// A line that the reader passed over without its numbers: the model's
// steps must read it without an error, to end points below 10000 and a cost
// of 0 .. 999999999, as its form promises. Where the reader then stands is
// held to the model's place once the reader is gone.
void check_passed_line(Session& s) {
    const std::uint32_t a = s.model.read_unsigned();
    const std::uint32_t b = s.model.read_unsigned();
    const std::int32_t c = s.model.read_signed();
    s.model.skip_line();
    if (s.model.io_error() != 0 || a > 9999 || b > 9999 || c < 0 || c > 999999999)
        fuzz::fail("step %zu, line passed over: the model reads %u %u %d, I/O error %u", s.step, a, b, c,
                   s.model.io_error());
}

// The line reader, which may read LINES lines: each line is held to the
// model's steps at once, "only zeros left" may be said only where the model
// reads only zeros, and once the reader is gone the file must stand where
// the model stands.
struct ReaderRun {
    // Lines read after the reader said that only zeros are left: a few show
    // that they are, thousands would only cost time.
    static constexpr std::size_t ZERO_LINES_MAX = 4;

    Session& session;
    std::size_t lines;
    std::size_t zero_lines = 0;

    static bool take(const textio::LineOfThree& line, bool passed, bool only_zeros_left, void* context) {
        ReaderRun& run = *static_cast<ReaderRun*>(context);
        Session& s = run.session;
        if (passed)
            check_passed_line(s);
        else
            compare_line(READER_LINE, line, s, false);
        if (only_zeros_left && !s.model.reads_only_zeros())
            fuzz::fail("step %zu, line reader: only zeros left, but the model reads more", s.step);
        ++s.step;
        if (only_zeros_left || run.zero_lines > 0) ++run.zero_lines;
        return --run.lines != 0 && run.zero_lines <= ZERO_LINES_MAX && s.within_limits();
    }
};

void read_lines(std::size_t lines, Session& s) {
    ReaderRun run{s, lines};
    fuzz::calls::read_lines_of_three(*file, ReaderRun::take, &run);
    compare("line reader, once it is gone", 0, 0, s);
    ++s.step;
}

// One operation on both sides, compared at once.
void apply(unsigned char op, Session& s) {
    textio::TextFile& f = *file;
    fuzz::ScannerModel& m = s.model;
    switch (operation(op)) {
        case 0: compare("read signed", fuzz::calls::read_signed(f), m.read_signed(), s); break;
        case 1: compare("read unsigned", fuzz::calls::read_unsigned(f), m.read_unsigned(), s); break;
        case 2:
            fuzz::calls::skip_line(f);
            m.skip_line();
            compare("line skip", 0, 0, s);
            break;
        case 3:
            // It may look ahead past the buffer, then seek back and read it again.
            s.seeked = true;
            compare("end-of-data test", fuzz::calls::at_end_of_data(f), m.at_end_of_data(), s);
            break;
        case 4: compare("reads only zeros", fuzz::calls::reads_only_zeros(f), m.reads_only_zeros(), s); break;
        case 5: compare("take I/O error", textio::take_io_error(), m.take_io_error(), s); break;
        case 6:
            textio::close(f);
            m.close();
            compare("close", 0, 0, s);
            break;
        default:
            // Then the error is taken, so that reading goes on.
            compare_line(LINE_OF_THREE, fuzz::calls::read_line_of_three(f), s);
            compare("take I/O error", textio::take_io_error(), m.take_io_error(), s);
            break;
    }
    ++s.step;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ReadingInput input = fuzz::open_reading_input(data, size);
    const std::string_view header = input.header;
    const std::string& bytes = input.bytes;

    fuzz::calls::compare_block_steps(bytes, header.size() > 3 ? static_cast<unsigned char>(header[3]) : 0u);
    Session s{fuzz::ScannerModel(bytes), std::min(bytes.find('\x1A'), bytes.size())};
    for (std::size_t i = 3; i < header.size() && s.within_limits(); ++i) {
        const auto op = static_cast<unsigned char>(header[i]);
        if (operation(op) == LINE_READER) {
            read_lines(fuzz::repeat_count(op), s);
            continue;
        }
        for (std::size_t n = fuzz::repeat_count(op); n > 0 && s.within_limits(); --n) {
            const std::size_t looked_at = s.model.looked_at();
            const std::int32_t left_in_buffer = file->end - file->position;
            apply(op, s);
            if (s.model.looked_at() - looked_at >= static_cast<std::size_t>(left_in_buffer))
                s.refilled += 2 * textio::BUFFER_BYTES;
        }
    }
    if (file->state != textio::FileState::closed) platform::close(file->handle);
    textio::io_error = 0;
    return 0;
}
