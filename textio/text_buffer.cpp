#include "textio/text_buffer.h"

namespace textio {

void set_buffer_end(TextFile& f, std::int32_t n) {
    f.position = 0;
    f.end = n;
    f.buffer[n] = END_MARK;
}

bool refill(TextFile& f) {
    std::uint16_t code = 0;
    f.buffer_offset += f.end;
    set_buffer_end(f, platform::read(f.handle, f.buffer, BUFFER_BYTES, code));
    if (code != 0) io_error = code;
    return f.end > 0;
}

void refill_after_consuming_last(TextFile& f) { refill(f); }

void put_back_passed_over(TextFile& f) {
    const PassedOver& from = f.passed_over;
    f.passed_over.stop = -1;
    platform::seek(f.handle, from.system_offset);
    f.end = 0;
    f.buffer_offset = from.buffer_offset;
    refill(f);
    // No writer may hold the file while it is read; the bound only keeps
    // the position inside the data if it somehow did.
    f.position = from.position <= f.end ? from.position : f.end;
}

}  // namespace textio
