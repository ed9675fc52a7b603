// Fuzz target: the number scanner on arbitrary bytes under an arbitrary
// sequence of operations, held after every operation to the byte-at-a-time
// model of the reading rules: the same value, the same sticky I/O error, the
// same number of bytes consumed (so the end-of-data test consumes nothing
// and a byte 26 is never passed), and no byte read outside the record
// (AddressSanitizer).
//
// Input: HEADER, three bytes 254, then the file's bytes.
//   HEADER[0]  layout: 0 the bytes as they stand; 1 the bytes behind a filler
//              that ends HEADER[1] bytes short of the read buffer's size, and
//              with bit 2 also a buffer's worth of filler after them;
//              2 the bytes repeated past the buffer's size plus HEADER[1];
//              3 the bytes repeated HEADER[1] + 1 times
//   HEADER[2]  the filler byte: blank, LF, CR, tab, byte 0, form feed, digit 0
//              or z
//   HEADER[3..] one operation per byte: low 3 bits read signed, read
//              unsigned, line skip, end-of-data test, reads-only-zeros, take
//              I/O error, close, line of three then take I/O error; high 5
//              bits 24..31 repeat it 4, 16, .. 65536 times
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
constexpr char FILLERS[] = {' ', '\n', '\r', '\t', '\0', '\f', '0', 'z'};

std::string directory;
textio::TextFile* file = nullptr;  // on the heap: a redzone right behind the buffer

std::string repeated(std::string_view bytes, std::size_t times) {
    std::string out;
    out.reserve(bytes.size() * times);
    for (std::size_t i = 0; i < times; ++i) out.append(bytes);
    return out;
}

std::string file_bytes(std::string_view header, std::string_view content) {
    const auto h = [&](std::size_t i) { return i < header.size() ? static_cast<unsigned char>(header[i]) : 0u; };
    const std::size_t buffer = textio::BUFFER_BYTES;
    const char filler = FILLERS[h(2) % sizeof FILLERS];
    switch (h(0) & 3) {
        case 1: {
            std::string out(buffer - h(1), filler);
            out.append(content);
            if ((h(0) & 4) != 0) out.append(buffer, filler);
            return out;
        }
        case 2:
            if (content.empty()) return {};
            return repeated(content, (buffer + h(1)) / content.size() + 2);
        case 3: return repeated(content, h(1) + 1);
        default: return std::string(content);
    }
}

std::size_t repeat_count(unsigned char op) {
    const unsigned high = op >> 3;
    return high < 24 ? 1 : std::size_t{1} << (2 * (high - 23));
}

// Bytes consumed so far: the file offset less what the buffer still holds.
std::int64_t consumed(const textio::TextFile& f) {
    std::int64_t offset = 0;
    if (!platform::tell(f.handle, offset)) fuzz::fail("the file offset cannot be taken");
    return offset - f.end + f.position;
}

void compare(const char* op, std::size_t step, std::int64_t real, std::int64_t model, const fuzz::ScannerModel& m,
             std::size_t first_end_mark) {
    if (real != model) fuzz::fail("step %zu, %s: result %lld, model %lld", step, op, (long long)real, (long long)model);
    if (textio::io_error != m.io_error())
        fuzz::fail("step %zu, %s: I/O error %u, model %u", step, op, textio::io_error, m.io_error());
    const bool open = file->state == textio::FileState::reading;
    if (open != m.is_open()) fuzz::fail("step %zu, %s: open %d, model %d", step, op, open, m.is_open());
    if (!open) return;
    if (file->position < 0 || file->position > file->end || file->end > textio::BUFFER_BYTES)
        fuzz::fail("step %zu, %s: position %d, end %d", step, op, file->position, file->end);
    const std::int64_t at = consumed(*file);
    if (at > static_cast<std::int64_t>(first_end_mark))
        fuzz::fail("step %zu, %s: consumed %lld bytes, past the byte 26 at %zu", step, op, (long long)at, first_end_mark);
    if (at != static_cast<std::int64_t>(m.position()))
        fuzz::fail("step %zu, %s: consumed %lld bytes, model %zu", step, op, (long long)at, m.position());
}

// One operation on both sides, compared at once.
void apply(unsigned char op, std::size_t step, fuzz::ScannerModel& m, std::size_t first_end_mark) {
    textio::TextFile& f = *file;
    switch (op & 7) {
        case 0: compare("read signed", step, fuzz::calls::read_signed(f), m.read_signed(), m, first_end_mark); break;
        case 1: compare("read unsigned", step, fuzz::calls::read_unsigned(f), m.read_unsigned(), m, first_end_mark); break;
        case 2:
            fuzz::calls::skip_line(f);
            m.skip_line();
            compare("line skip", step, 0, 0, m, first_end_mark);
            break;
        case 3: compare("end-of-data test", step, fuzz::calls::at_end_of_data(f), m.at_end_of_data(), m, first_end_mark); break;
        case 4: compare("reads only zeros", step, fuzz::calls::reads_only_zeros(f), m.reads_only_zeros(), m, first_end_mark); break;
        case 5: compare("take I/O error", step, textio::take_io_error(), m.take_io_error(), m, first_end_mark); break;
        case 6:
            textio::close(f);
            m.close();
            compare("close", step, 0, 0, m, first_end_mark);
            break;
        default: {
            // The line in one step against the model's steps one by one;
            // then the error is taken, so that reading goes on.
            const textio::LineOfThree line = fuzz::calls::read_line_of_three(f);
            const std::int64_t a = m.read_unsigned();
            const std::int64_t b = m.read_unsigned();
            const std::int64_t c = m.read_signed();
            m.skip_line();
            compare("line of three, first", step, line.a, a, m, first_end_mark);
            compare("line of three, second", step, line.b, b, m, first_end_mark);
            compare("line of three, third", step, line.c, c, m, first_end_mark);
            compare("take I/O error", step, textio::take_io_error(), m.take_io_error(), m, first_end_mark);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    directory = fuzz::private_directory();
    file = new textio::TextFile;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::sections(data, size, 2);
    const std::string_view header = parts[0];
    const std::string bytes = file_bytes(header, parts[1]);
    const std::string path = directory + "/input";
    fuzz::write_file(path, bytes);
    const std::size_t first_end_mark = std::min(bytes.find('\x1A'), bytes.size());

    // Stale token bytes behind the data: a scan that runs past the end of
    // what was read finds digits there, not a friendly blank.
    std::memset(file, 0, offsetof(textio::TextFile, buffer));
    std::memset(file->buffer, '7', sizeof file->buffer);
    textio::io_error = 0;
    textio::open_for_reading(*file, path.c_str());
    if (textio::io_error != 0) fuzz::fail("cannot open %s: %u", path.c_str(), textio::io_error);

    fuzz::ScannerModel model(bytes);
    std::size_t step = 0;
    std::size_t refilled = 0;  // bytes read again by look-aheads past the buffer
    const auto within_limits = [&] { return step < OPERATIONS_MAX && model.looked_at() + refilled < WORK_MAX; };
    for (std::size_t i = 3; i < header.size() && within_limits(); ++i) {
        const auto op = static_cast<unsigned char>(header[i]);
        for (std::size_t n = repeat_count(op); n > 0 && within_limits(); --n) {
            const std::size_t looked_at = model.looked_at();
            const std::int32_t left_in_buffer = file->end - file->position;
            apply(op, step++, model, first_end_mark);
            if (model.looked_at() - looked_at >= static_cast<std::size_t>(left_in_buffer)) refilled += 2 * textio::BUFFER_BYTES;
        }
    }
    if (file->state != textio::FileState::closed) platform::close(file->handle);
    textio::io_error = 0;
    return 0;
}
