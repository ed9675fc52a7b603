#include "textio/textfile.h"

#include "textio/general_rules.h"
#include "textio/number.h"

namespace textio {
namespace {

// Resets the record and binds it to NAME, whatever it held before.
void bind(TextFile& f, const char* name) {
    std::int32_t i = 0;
    for (; i < NAME_MAX_BYTES && name[i] != '\0'; ++i) f.name[i] = name[i];
    f.name[i] = '\0';
    f.state = FileState::closed;
    f.handle = platform::NO_HANDLE;
    f.buffer_offset = 0;
    f.passed_over.stop = -1;
    set_buffer_end(f, 0);
}

// Binds F to NAME and, unless an error is pending, opens it with SYSTEM_OPEN;
// a refusal leaves it closed with the system's code pending.
void open_as(TextFile& f, const char* name, platform::Handle (*system_open)(const char*, std::uint16_t&),
             FileState state) {
    bind(f, name);
    if (io_error != 0) return;
    std::uint16_t code = 0;
    f.handle = system_open(f.name, code);
    if (f.handle == platform::NO_HANDLE) {
        io_error = code;
        return;
    }
    f.state = state;
}

// The first byte from FROM on that the end-of-data test does not pass over;
// the sentinel 26 stops the scan at the end of the data.
std::int32_t first_not_passed_over(const TextFile& f, std::int32_t from) {
    return static_cast<std::int32_t>(past_passed_over_run(f.buffer + from) - f.buffer);
}

// For the end-of-data test, in a buffer just refilled: the first byte that
// the test does not pass over, refilling as often as that takes; a byte 26
// there, or the sentinel of a refill that brought nothing, answers the test
// true. A failed refill counts as the end of the file.
std::int32_t first_not_passed_over_behind(TextFile& f) {
    std::int32_t p;
    while ((p = first_not_passed_over(f, 0)) == f.end)
        if (!refill(f)) return 0;
    return p;
}

}  // namespace

bool file_exists(const char* name) { return platform::file_exists(name); }

void open_for_reading(TextFile& f, const char* name) {
    open_as(f, name, platform::open_for_reading, FileState::reading);
}

void read_as_one_test(const char* first, const char* second) { platform::read_as_one_test(first, second); }

// The checker's reads trace nothing, and an invalid token sets code 106.
std::int32_t read_signed_general(TextFile& f) { return general::read<std::int32_t, convert_signed>(f, NoTrace{}); }
std::uint32_t read_unsigned_general(TextFile& f) {
    return general::read<std::uint32_t, convert_unsigned>(f, NoTrace{});
}
void skip_line_general(TextFile& f) { general::skip_line(f, NoTrace{}); }

// Nothing is consumed until the in-place path has taken the whole line, so
// the steps one by one start from the same place.
LineOfThree read_line_of_three_general(TextFile& f) {
    LineOfThree line;
    line.a = read_unsigned(f);
    line.b = read_unsigned(f);
    line.c = read_signed(f);
    skip_line(f);
    return line;
}

bool at_end_of_data(TextFile& f) {
    if (!general::ready_for_reading(f)) return true;
    const std::int32_t p = first_not_passed_over(f, f.position);
    if (p < f.end) return f.buffer[p] == END_MARK;
    if (f.end == 0) return true;

    // The blanks run on to the end of the buffer, so the answer lies behind
    // it: refills look there. Every later operation must get the bytes it
    // would have got without the test. A read skips blanks, so where a byte
    // that is no blank stopped the look, the buffer it stopped in is kept and
    // the position goes to that byte: megabytes of blanks before a number
    // are read once, not twice. The line skip alone sees the blanks, and for
    // it the record says where they began. At the end of the data the file
    // goes back to where the buffer started and the buffer is read again.
    // tell and seek report a failure by their result alone, and it is
    // dropped: a test that consumes nothing leaves no failure of its own. A
    // stream that cannot go back (a judge's pipe) keeps what the look-ahead
    // read instead: the bytes it passed over are blanks to every later read.
    const PassedOver from = {-1, 0, f.buffer_offset, f.position};
    const std::int32_t end = f.end;
    const unsigned char first_byte = f.buffer[0];  // where an empty refill puts its sentinel
    std::int64_t offset = 0;
    const bool have_offset = platform::tell(f.handle, offset);
    if (!refill(f)) {
        // Nothing came, so nothing moved: the buffer is put back as it was,
        // and a failure stays, since it is the one the next read meets.
        f.buffer[0] = first_byte;
        f.position = from.position;
        f.end = end;
        f.buffer_offset = from.buffer_offset;
        return true;
    }
    const std::int32_t found = first_not_passed_over_behind(f);
    const bool answer = f.buffer[found] == END_MARK;
    // A refill that failed there counted as the end of the file, and its
    // code goes: those bytes are read again when the reading gets to them,
    // and a failure that lasts is met then.
    io_error = 0;
    if (!have_offset) return answer;
    f.passed_over = from;
    f.passed_over.system_offset = offset - end;
    if (!answer) {
        f.position = found;
        f.passed_over.stop = f.buffer_offset + f.position;
        return false;
    }
    put_back_passed_over(f);
    return true;
}

bool reads_only_zeros_general(TextFile& f) {
    if (io_error != 0) return true;
    if (f.state != FileState::reading) return false;
    // The same refill that the next read would make; at the end of a file
    // every further one brings nothing again.
    if (f.position == f.end) refill(f);
    return general::at_end(f);
}

void close(TextFile& f) {
    if (io_error != 0) return;
    switch (f.state) {
        case FileState::closed: io_error = IO_NOT_OPEN; return;
        case FileState::writing:
            if (!platform::write(f.handle, f.buffer, f.end)) io_error = IO_DISK_FULL;
            break;
        case FileState::reading: break;
    }
    platform::close(f.handle);
    f.handle = platform::NO_HANDLE;
    f.state = FileState::closed;
    f.passed_over.stop = -1;
    set_buffer_end(f, 0);
}

void open_for_writing(TextFile& f, const char* name) {
    open_as(f, name, platform::create_for_writing, FileState::writing);
}

void write_bytes(TextFile& f, const char* bytes, std::int32_t size) {
    if (io_error != 0) return;
    if (f.state != FileState::writing) {
        io_error = f.state == FileState::reading ? IO_NOT_FOR_OUTPUT : IO_NOT_OPEN;
        return;
    }
    for (std::int32_t i = 0; i < size; ++i) {
        if (f.end == BUFFER_BYTES) {
            const bool taken = platform::write(f.handle, f.buffer, f.end);
            set_buffer_end(f, 0);
            if (!taken) {
                io_error = IO_DISK_FULL;
                return;
            }
        }
        f.buffer[f.end++] = static_cast<unsigned char>(bytes[i]);
    }
}

void write_line_end(TextFile& f) {
    static constexpr char CR_LF[] = {general::CR, general::LF};
    write_bytes(f, CR_LF, 2);
}

}  // namespace textio
