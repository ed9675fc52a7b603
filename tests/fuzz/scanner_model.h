// The reading rules of a text file, applied one byte at a time to the whole
// file held in memory: no buffer, no refill, no fast path. The fuzz target
// holds the real scanner to it after every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

class ScannerModel {
public:
    explicit ScannerModel(std::string_view bytes) : data_(bytes) {}

    std::int32_t read_signed() {
        std::uint32_t bits = 0;
        read_token(true, bits);
        return static_cast<std::int32_t>(bits);
    }
    std::uint32_t read_unsigned() {
        std::uint32_t bits = 0;
        read_token(false, bits);
        return bits;
    }

    void skip_line() {
        if (!ready()) return;
        while (!at_end()) {
            const unsigned char b = byte(position_++);
            if (b == LF || at_end()) return;
            if (b == CR) {
                if (byte(position_) == LF) ++position_;
                return;
            }
        }
    }

    bool at_end_of_data() {
        if (io_error_ != 0) return true;
        if (!open_) {
            io_error_ = NOT_OPEN;
            return true;
        }
        std::size_t p = position_;
        while (p < data_.size() && is_passed_over(byte(p))) ++p;
        looked_at_ += p - position_ + 1;
        return p == data_.size() || byte(p) == END_MARK;
    }

    bool reads_only_zeros() const { return io_error_ != 0 || (open_ && at_end()); }

    void close() {
        if (io_error_ != 0) return;
        if (!open_) io_error_ = NOT_OPEN;
        open_ = false;
    }

    std::uint16_t take_io_error() {
        const std::uint16_t code = io_error_;
        io_error_ = 0;
        return code;
    }

    std::uint16_t io_error() const { return io_error_; }
    bool is_open() const { return open_; }
    std::size_t position() const { return position_; }
    // Bytes looked at so far, consumed or only looked ahead at: the work
    // that any scanner must do for the same operations.
    std::size_t looked_at() const { return looked_at_ + position_; }

private:
    static constexpr unsigned char END_MARK = 26;
    static constexpr unsigned char LF = 10;
    static constexpr unsigned char CR = 13;
    static constexpr std::uint16_t NOT_OPEN = 103;
    static constexpr std::uint16_t INVALID_INPUT = 106;
    static constexpr std::size_t TOKEN_MAX = 255;

    static bool is_passed_over(unsigned char b) { return b == 9 || b == LF || b == CR || b == 32; }
    static bool is_blank(unsigned char b) { return b <= 32 && b != END_MARK; }

    // Inlined even in the sanitized fuzz build: called once for every byte
    // of a megabyte file, they were a third of an input's time.
    [[gnu::always_inline]] unsigned char byte(std::size_t i) const {
        return i < data_.size() ? static_cast<unsigned char>(data_[i]) : 0;
    }
    [[gnu::always_inline]] bool at_end() const { return position_ == data_.size() || byte(position_) == END_MARK; }

    bool ready() {
        if (io_error_ != 0) return false;
        if (!open_) {
            io_error_ = NOT_OPEN;
            return false;
        }
        return true;
    }

    void read_token(bool is_signed, std::uint32_t& bits) {
        if (!ready()) return;
        while (!at_end() && is_blank(byte(position_))) ++position_;
        if (at_end()) return;
        const std::size_t start = position_;
        while (position_ - start < TOKEN_MAX && position_ < data_.size() && byte(position_) > 32) ++position_;
        if (!convert(data_.substr(start, position_ - start), is_signed, bits)) io_error_ = INVALID_INPUT;
    }

    static int digit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return 99;
    }

    // Sign, base prefix, at least one digit below the base, magnitude within
    // the limit of the type, base and sign; the value as a 32-bit pattern.
    static bool convert(std::string_view t, bool is_signed, std::uint32_t& bits) {
        bits = 0;
        bool negative = false;
        if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
            negative = t[0] == '-';
            t.remove_prefix(1);
        }
        int base = 10;
        if (t.starts_with("0x") || t.starts_with("0X")) {
            base = 16;
            t.remove_prefix(2);
        } else if (t.starts_with('$') || t.starts_with('x') || t.starts_with('X')) {
            base = 16;
            t.remove_prefix(1);
        } else if (t.starts_with('%')) {
            base = 2;
            t.remove_prefix(1);
        } else if (t.starts_with('&')) {
            base = 8;
            t.remove_prefix(1);
        }
        if (t.empty() || (negative && !is_signed)) return false;
        const std::uint64_t limit = !is_signed || base != 10 ? 4294967295u : negative ? 2147483648u : 2147483647u;
        std::uint64_t magnitude = 0;
        for (const char c : t) {
            if (digit(c) >= base) return false;
            magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit(c));
            if (magnitude > limit) return false;
        }
        const auto m = static_cast<std::uint32_t>(magnitude);
        bits = negative ? 0u - m : m;
        return true;
    }

    std::string_view data_;
    std::size_t position_ = 0;
    std::size_t looked_at_ = 0;
    std::uint16_t io_error_ = 0;
    bool open_ = true;
};

}  // namespace fuzz
