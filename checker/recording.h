// Scanner calls made before their turn, each kept with its result and the
// sticky I/O error it left, and handed back in their turn.
//
// The streaming pass reads the reference answer and the contestant output
// before the edge lines, to know which lines to keep; the judging then runs
// in the order of the table pass, with the calls it makes on those files
// answered from here. That is exact because of how the scanner treats an
// error: a call made while one is pending does nothing and changes nothing,
// so such calls are neither kept nor handed back, and every other call is
// kept in the order it was made. A file's state changes through its own
// calls alone, so the calls that the judging makes with no error pending
// are the kept ones, in the same order, from the same place in the file:
// each gets the result it got before and leaves the error it left. Once the
// kept calls run out, the calls go to the file, which stands where the last
// kept one left it, with no error pending behind it (a kept call that left
// one is the last, and after it every call does nothing).
#pragma once

#include <cstdint>

#include "checker/task.h"
#include "textio/textfile.h"

namespace checker {

// The calls of the streaming pass: on the reference answer, a number read
// and the test that only zeros follow, for each of at most NV_MAX - 1
// numbers; on the contestant output, the end-of-data test and a number read
// for each listing, and the end-of-data test that ends the list. The record
// holds the longest list whose count can be right, NV_MAX - 1 listings: the
// judging of any later listing needs no line of the task (verify.cpp).
inline constexpr std::int32_t LISTINGS_MAX = NV_MAX - 1;
inline constexpr std::int32_t REFERENCE_CALLS_MAX = 2 * (NV_MAX - 1);
inline constexpr std::int32_t OUTPUT_CALLS_MAX = 2 * LISTINGS_MAX + 1;

// Up to CAPACITY calls, which the caller keeps to.
template <std::int32_t CAPACITY>
class Recording {
public:
    void clear() { size_ = next_ = 0; }

    // Before their turn: the call is made and kept.
    std::int32_t read_signed_ahead(textio::TextFile& f) {
        return ahead([&f] { return textio::read_signed(f); });
    }
    bool at_end_of_data_ahead(textio::TextFile& f) {
        return ahead([&f] { return static_cast<std::int32_t>(textio::at_end_of_data(f)); }) != 0;
    }
    bool reads_only_zeros_ahead(textio::TextFile& f) {
        return ahead([&f] { return static_cast<std::int32_t>(textio::reads_only_zeros(f)); }) != 0;
    }

    // In their turn: the next kept call's result, else the call itself.
    std::int32_t read_signed(textio::TextFile& f) {
        return in_turn([&f] { return textio::read_signed(f); });
    }
    bool at_end_of_data(textio::TextFile& f) {
        return in_turn([&f] { return static_cast<std::int32_t>(textio::at_end_of_data(f)); }) != 0;
    }
    bool reads_only_zeros(textio::TextFile& f) {
        return in_turn([&f] { return static_cast<std::int32_t>(textio::reads_only_zeros(f)); }) != 0;
    }

private:
    struct Call {
        std::int32_t result;
        std::uint16_t error;  // the sticky error right after the call
    };

    template <class Live>
    std::int32_t ahead(Live live) {
        if (textio::io_error != 0) return live();
        const std::int32_t result = live();
        calls_[size_++] = {result, textio::io_error};
        return result;
    }

    template <class Live>
    std::int32_t in_turn(Live live) {
        if (textio::io_error != 0 || next_ == size_) return live();
        const Call& call = calls_[next_++];
        textio::io_error = call.error;
        return call.result;
    }

    Call calls_[CAPACITY];
    std::int32_t size_ = 0;
    std::int32_t next_ = 0;
};

}  // namespace checker
