// The adapters' messages: UTF-8 text of a fixed capacity, built without
// allocating (an adapter may answer from inside a processor-fault handler).
#pragma once

#include <cstdint>

namespace adapters {

inline std::int32_t length(const char* zero_ended) {
    std::int32_t n = 0;
    while (zero_ended[n] != '\0') ++n;
    return n;
}

// Whether two zero-ended texts hold the same bytes.
inline bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

class Text {
public:
    static constexpr std::int32_t MAX_BYTES = 8192;

    Text& add(const char* bytes, std::int32_t size) {
        for (std::int32_t i = 0; i < size; ++i) put(bytes[i]);
        return *this;
    }
    Text& add(const char* zero_ended) {
        while (*zero_ended != '\0') put(*zero_ended++);
        return *this;
    }
    Text& add(const Text& t) { return add(t.bytes(), t.size()); }
    Text& add(std::int64_t v);
    Text& add_decimal(bool negative, std::uint64_t magnitude);
    // Bytes that are no text (0 to 31, 127) as "?": a line of a diagnostic
    // may quote what it was given.
    Text& add_printable(const char* bytes, std::int32_t size);
    // Bytes outside printable ASCII as \xHH: a name or word of the judge's
    // command line, which may be in any encoding, quoted in a message that
    // must stay UTF-8 without control characters (CMS refuses others).
    Text& add_escaped(const char* zero_ended);
    // As testlib's own result file has it: &, <, > and " as references,
    // bytes 0 to 31 as ".".
    Text& add_xml(const Text& t);

    const char* bytes() const { return bytes_; }
    std::int32_t size() const { return size_; }
    // Ended by a zero byte, for a file name.
    const char* c_str() {
        bytes_[size_] = '\0';
        return bytes_;
    }
    void clear() { size_ = 0; }
    bool ends_with(char c) const { return size_ > 0 && bytes_[size_ - 1] == c; }

private:
    void put(char c) {
        if (size_ < MAX_BYTES) bytes_[size_++] = c;
    }

    char bytes_[MAX_BYTES + 1];
    std::int32_t size_ = 0;
};

}  // namespace adapters
