// Fuzz target: the jury's traced reads on arbitrary bytes under an arbitrary
// sequence of operations, held after every operation to the byte-at-a-time
// model of the reading rules (the same value, the same bytes consumed, an
// invalid token told where the model sets code 106) and to the bytes
// themselves for what they tell: a token's bytes and place, whether a line
// end came before it, a 255-byte cut, where the data ended, the first token
// byte that a line skip passed over, and the line of every place. The
// in-place edge line, when it takes a line, must tell what its plain twin
// would: two unsigned reads, a signed one and the line skip.
//
// Input: HEADER, three bytes 254, then the file's bytes.
//   HEADER[0..2] how the file's bytes are laid out (fuzz::laid_out)
//   HEADER[3..]  one operation per byte: low 4 bits (modulo 4) read signed,
//                read unsigned, line skip, in-place edge line (its twin when
//                it does not take the line), by the SSE2 step where there is
//                one or, with bit 2 set, by the scalar step; high 4 bits
//                8..15 repeat it 4, 16, .. 65536 times
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "jury/traced_reads.h"
#include "scanner_calls.h"
#include "scanner_model.h"
#include "textio/textfile.h"

namespace {

constexpr std::size_t OPERATIONS_MAX = 1 << 16;
constexpr std::uint16_t INVALID_INPUT = textio::IO_INVALID_INPUT;

textio::TextFile* const file = &fuzz::reading_file();

bool is_line_end(unsigned char b) { return b == '\n' || b == '\r'; }

// Byte I of BYTES; 0 past their end.
unsigned char byte_at(const std::string& bytes, std::int64_t i) {
    return i < static_cast<std::int64_t>(bytes.size()) ? static_cast<unsigned char>(bytes[i]) : 0;
}

// The line of each place of the file, counted as the places come: they
// never go back. A line ends in LF, CR or CR LF.
class Lines {
public:
    explicit Lines(const std::string& bytes) : bytes_(bytes) {}

    std::int64_t at(std::int64_t place) {
        if (place < at_) fuzz::fail("a place went back: %lld after %lld", (long long)place, (long long)at_);
        for (; at_ < place; ++at_) {
            const auto b = byte_at(bytes_, at_);
            if (b == '\n' || (b == '\r' && byte_at(bytes_, at_ + 1) != '\n')) ++line_;
        }
        return line_;
    }

private:
    const std::string& bytes_;
    std::int64_t at_ = 0;
    std::int64_t line_ = 1;
};

struct Session {
    const std::string& bytes;
    fuzz::ScannerModel model;
    jury::TracedReader reader;
    Lines lines;
    std::size_t step = 0;

    unsigned char byte(std::int64_t i) const { return byte_at(bytes, i); }
};

void check_place(const char* op, const jury::Place& place, Session& s) {
    if (place.at < 0) return;
    const std::int64_t line = s.lines.at(place.at);
    if (place.line != line)
        fuzz::fail("step %zu, %s: byte %lld told on line %lld, it stands on line %lld", s.step, op, (long long)place.at,
                   (long long)place.line, (long long)line);
}

// After an operation: the reader stands where the model stands, on its line.
void check_position(const char* op, Session& s) {
    if (textio::io_error != 0) fuzz::fail("step %zu, %s: I/O error %u set", s.step, op, textio::io_error);
    const jury::Place here = s.reader.here();
    if (here.at != static_cast<std::int64_t>(s.model.position()))
        fuzz::fail("step %zu, %s: consumed %lld bytes, model %zu", s.step, op, (long long)here.at, s.model.position());
    check_place(op, here, s);
}

// A read from FROM on, by the model's VALUE and INVALID: what it saw must be
// what the bytes hold.
void check_read(const char* op, std::int64_t value, std::int64_t model_value, const jury::TokenSeen& seen,
                std::int64_t from, Session& s) {
    const bool invalid = s.model.take_io_error() == INVALID_INPUT;
    if (value != model_value)
        fuzz::fail("step %zu, %s: result %lld, model %lld", s.step, op, (long long)value, (long long)model_value);
    if (seen.invalid != invalid) fuzz::fail("step %zu, %s: invalid %d, model %d", s.step, op, seen.invalid, invalid);
    const std::int64_t end = static_cast<std::int64_t>(s.model.position());
    if (seen.size == 0) {
        // No token: the data ended, at a byte 26 or at the end of the file.
        const bool mark = end < static_cast<std::int64_t>(s.bytes.size());
        if (seen.place.at != end || seen.end_mark != mark)
            fuzz::fail("step %zu, %s: no token, told at %lld (mark %d), the data ends at %lld (mark %d)", s.step, op,
                       (long long)seen.place.at, seen.end_mark, (long long)end, mark);
    } else {
        if (seen.place.at + seen.size != end ||
            std::memcmp(seen.bytes, s.bytes.data() + seen.place.at, static_cast<std::size_t>(seen.size)) != 0)
            fuzz::fail("step %zu, %s: token of %d bytes told at %lld, the read ended at %lld", s.step, op, seen.size,
                       (long long)seen.place.at, (long long)end);
        const bool cut = seen.size == textio::TOKEN_MAX_BYTES && s.byte(end) > 32;
        if (seen.cut != cut) fuzz::fail("step %zu, %s: cut %d, the bytes say %d", s.step, op, seen.cut, cut);
    }
    bool line_end = false;
    for (std::int64_t i = from; i < seen.place.at; ++i) line_end = line_end || is_line_end(s.byte(i));
    if (seen.line_end_before != line_end)
        fuzz::fail("step %zu, %s: line end before %d, the bytes say %d", s.step, op, seen.line_end_before, line_end);
    check_place(op, seen.place, s);
    check_position(op, s);
}

// The first token byte in FROM .. TO, where a line skip passed over.
std::int64_t first_token_byte(std::int64_t from, std::int64_t to, const Session& s) {
    for (std::int64_t i = from; i < to; ++i)
        if (s.byte(i) > 32) return i;
    return -1;
}

void check_skip(const char* op, const jury::Place& text, std::int64_t from, Session& s) {
    const std::int64_t first = first_token_byte(from, static_cast<std::int64_t>(s.model.position()), s);
    if (text.at != first)
        fuzz::fail("step %zu, %s: text told at %lld, the first token byte passed over is at %lld", s.step, op,
                   (long long)text.at, (long long)first);
    check_place(op, text, s);
    check_position(op, s);
}

void read_signed(Session& s) {
    jury::TokenSeen seen;
    const std::int64_t from = s.reader.here().at;
    const std::int64_t value = s.reader.read_signed(seen);
    check_read("read signed", value, s.model.read_signed(), seen, from, s);
}

void read_unsigned(Session& s) {
    jury::TokenSeen seen;
    const std::int64_t from = s.reader.here().at;
    const std::int64_t value = s.reader.read_unsigned(seen);
    check_read("read unsigned", value, s.model.read_unsigned(), seen, from, s);
}

void skip_line(Session& s) {
    jury::Place text;
    const std::int64_t from = s.reader.here().at;
    s.reader.skip_line(text);
    s.model.skip_line();
    check_skip("line skip", text, from, s);
}

// The line in place against the model's steps one by one; a line it does
// not take goes to the twin's reads, each held to the model.
void edge_line(Session& s) {
    jury::EdgeLineSeen line;
    const jury::Place from = s.reader.here();
    if (!fuzz::calls::plain_line(s.reader, line)) {
        if (s.reader.here().at != from.at) fuzz::fail("step %zu, in-place line: refused, but consumed", s.step);
        read_unsigned(s);
        read_unsigned(s);
        read_signed(s);
        skip_line(s);
        return;
    }
    const std::int64_t a = s.model.read_unsigned(), b = s.model.read_unsigned(), c = s.model.read_signed();
    const std::int64_t behind_c = static_cast<std::int64_t>(s.model.position());
    if (s.model.take_io_error() != 0)
        fuzz::fail("step %zu, in-place line: taken, but the model finds it invalid", s.step);
    s.model.skip_line();
    if (line.numbers.a != a || line.numbers.b != b || line.numbers.c != c)
        fuzz::fail("step %zu, in-place line: %u %u %d, model %lld %lld %lld", s.step, line.numbers.a, line.numbers.b,
                   line.numbers.c, (long long)a, (long long)b, (long long)c);
    // A at the read position, the three numbers on one line.
    if (line.start.at != from.at || line.start.line != from.line)
        fuzz::fail("step %zu, in-place line: starts at %lld, the read stood at %lld", s.step, (long long)line.start.at,
                   (long long)from.at);
    for (std::int64_t i = from.at; i < behind_c; ++i)
        if (is_line_end(s.byte(i))) fuzz::fail("step %zu, in-place line: a line end inside the numbers", s.step);
    check_skip("in-place line", line.text, behind_c, s);
}

void apply(unsigned char op, Session& s) {
    switch ((op & 15u) % 4) {
        case 0: read_signed(s); break;
        case 1: read_unsigned(s); break;
        case 2: skip_line(s); break;
        default:
            textio::fast::step_limit = (op & 4u) != 0 ? textio::fast::Step::scalar : textio::fast::Step::sse2;
            edge_line(s);
            break;
    }
    ++s.step;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ReadingInput input = fuzz::open_reading_input(data, size);
    const std::string_view header = input.header;
    const std::string& bytes = input.bytes;

    Session s{bytes, fuzz::ScannerModel(bytes), jury::TracedReader(*file), Lines(bytes)};
    for (std::size_t i = 3; i < header.size() && s.step < OPERATIONS_MAX; ++i) {
        const auto op = static_cast<unsigned char>(header[i]);
        // Past the end of the data every operation stands still: a few show it.
        for (std::size_t n = fuzz::repeat_count(op); n > 0 && s.step < OPERATIONS_MAX; --n) {
            apply(op, s);
            const std::size_t at = s.model.position();
            if ((at == bytes.size() || bytes[at] == '\x1a') && n > 4) n = 4;
        }
    }
    platform::close(file->handle);
    textio::io_error = 0;
    return 0;
}
