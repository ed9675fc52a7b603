// The in-place reading of a run of plain numbers (read_plain_numbers, and
// its SSE2 step, 64 bytes at a time) held to its plain twin, the loop that
// the checker runs past the contestant output's record: "while not at the
// end of the data, read a signed number", ending at the first read error.
// Each way the in-place reading hands back to that loop for what it does
// not take, so every list must give the same numbers, the same error and
// the same end: lists made of every kind of token and blank around each
// limit (the digits' count and the signed limit, the bytes that the
// end-of-data test passes over and the other blanks, signs, a byte 26), at
// every offset against the 64-byte blocks, and across the buffer's end; and
// with a taker that counts the numbers of a range by their digits alone,
// the same lists once more.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_files.h"
#include "textio/textfile.h"

namespace unit {
namespace {

struct Listing {
    std::int32_t value;
    std::uint16_t error;
    bool operator==(const Listing&) const = default;
};

void PrintTo(const Listing& l, std::ostream* os) { *os << l.value << (l.error != 0 ? " (error)" : ""); }

// The loop's calls, by the general rules alone.
std::vector<Listing> by_the_loop(textio::TextFile& f) {
    std::vector<Listing> got;
    while (!textio::at_end_of_data(f)) {
        const std::int32_t value = textio::read_signed_general(f);
        const std::uint16_t error = textio::take_io_error();
        got.push_back({value, error});
        if (error != 0) break;
    }
    return got;
}

enum class Way { scalar, sse2 };

std::vector<Way> ways() {
#if MSTCHECK_SSE2_LINES
    if (textio::fast::sse2::usable()) return {Way::scalar, Way::sse2};
#endif
    return {Way::scalar};
}

struct Collect {
    static constexpr bool COUNTS_BY_RANGE = false;
    std::vector<Listing>* got;
    void operator()(std::int32_t value) { got->push_back({value, 0}); }
};

// A taker that counts what its range holds, as the checker's does past the
// record: a counted number is known to lie in 1 .. max, not its value.
constexpr std::int32_t COUNTED = -1;

struct Count {
    static constexpr bool COUNTS_BY_RANGE = true;
    textio::DecimalRange range;
    std::vector<Listing>* got;
    std::int64_t* counted_numbers;
    bool counted(std::uint64_t chunk, int n) {
        if (!range.holds(chunk, n)) return false;
        got->push_back({COUNTED, 0});
        ++*counted_numbers;
        return true;
    }
    void operator()(std::int32_t value) { got->push_back({value, 0}); }
};

// The numbers in 1 .. MAX as counted ones, whichever way they came.
std::vector<Listing> counted_in(std::vector<Listing> listings, std::uint32_t max) {
    for (Listing& l : listings)
        if (l.error == 0 && l.value >= 1 && static_cast<std::uint32_t>(l.value) <= max) l.value = COUNTED;
    return listings;
}

template <class Take>
void in_place_by(textio::TextFile& f, Way way, Take& take, std::vector<Listing>& got) {
    for (;;) {
#if MSTCHECK_SSE2_LINES
        if (way == Way::sse2) textio::read_plain_numbers_sse2(f, take);
#endif
        if (way == Way::scalar) textio::read_plain_numbers(f, take);
        if (textio::at_end_of_data(f)) break;
        const std::int32_t value = textio::read_signed(f);
        const std::uint16_t error = textio::take_io_error();
        got.push_back({value, error});
        if (error != 0) break;
    }
}

// The in-place reading, and the loop's own calls for each number it leaves;
// with a range MAX the numbers are counted where they can be.
std::vector<Listing> in_place(textio::TextFile& f, Way way, std::uint32_t max = 0,
                              std::int64_t* counted_numbers = nullptr) {
    std::vector<Listing> got;
    std::int64_t uncounted = 0;
    if (max != 0) {
        Count count{textio::DecimalRange(max), &got, counted_numbers != nullptr ? counted_numbers : &uncounted};
        in_place_by(f, way, count, got);
    } else {
        Collect collect{&got};
        in_place_by(f, way, collect, got);
    }
    return got;
}

class PlainNumbers : public ScratchFiles {
protected:
    // With a range MAX (not 0), every number in 1 .. MAX counts the same
    // whether it was counted or converted.
    void check(const std::string& data, std::uint32_t max = 0, std::int64_t* counted_numbers = nullptr) {
        open_data(data);
        std::vector<Listing> want = by_the_loop(file);
        if (max != 0) want = counted_in(want, max);
        reset_files();
        for (const Way way : ways()) {
            open_data(data);
            std::vector<Listing> got = in_place(file, way, max, counted_numbers);
            if (max != 0) got = counted_in(got, max);
            const char* const name = way == Way::scalar ? "scalar step" : "SSE2 step";
            EXPECT_EQ(got.size(), want.size()) << name << " on " << shown(data);
            for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
                if (got[i] == want[i]) continue;
                ADD_FAILURE() << name << ": listing " << i << " is " << testing::PrintToString(got[i])
                              << ", the loop reads " << testing::PrintToString(want[i]) << " in " << shown(data);
                break;
            }
            reset_files();
        }
    }

    static std::string shown(const std::string& data) {
        return testing::PrintToString(data.size() <= 200 ? data : data.substr(0, 200) + "...");
    }
};

// Each limit with its neighbours, as the first number, inside a run of
// plain ones, and as the last, with the bytes that may follow it.
TEST_F(PlainNumbers, LimitsAndTheirNeighbours) {
    const std::vector<std::string> tokens = {
        "0",          "7",          "00000000",    "12345678",     "123456789", "1234567890", "2147483647",
        "2147483648", "4294967296", "99999999999", "000000000012", "-3",        "+5",         "-2147483648",
        "$10",        "12x",        "x",           "1.5",
    };
    const std::vector<std::string> after = {" ",    "\n",     "\r\n",  "\t",    "", "\f", std::string(1, '\0'),
                                            "\x1a", "\x1a 9", " \x0b", "\x01 4"};
    for (const std::string& token : tokens) {
        for (const std::string& end : after) {
            check(token + end);
            check("1 22 333\n" + token + end);
            check(token + " 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28\n" + end);
        }
    }
}

// A plain run with one odd token at every offset of the 64-byte blocks, so
// that each block meets it at its start, inside, and cut by its end.
TEST_F(PlainNumbers, AnOddTokenAtEveryOffset) {
    const std::vector<std::string> odd = {"123456789", "1234567890", "2147483648", "-1", "a",
                                          "\f",        "\r\r",       "   ",        "0",  "\x1a"};
    for (const std::string& token : odd) {
        for (int offset = 0; offset < 140; ++offset) {
            std::string data;
            while (static_cast<int>(data.size()) < offset) data += std::to_string(data.size() % 997) + " ";
            data += token + "\n";
            for (int i = 0; i < 30; ++i) data += std::to_string(1000003 * i % 8386561) + (i % 3 == 0 ? "\r\n" : " ");
            check(data);
        }
    }
}

// Whether a number's digits read as one in 1 .. max, by their bytes alone,
// for each max on both sides of its limits and numbers on both sides of it:
// true exactly for the numbers of at most as many digits as max that lie
// in 1 .. max (a longer one, leading zeros and all, is left to conversion).
TEST(DecimalRange, NumbersOnBothSidesOfMax) {
    const std::vector<std::uint32_t> maxes = {0,       1,       2,       9,        10,       11,
                                              99,      100,     4095,    4096,     4097,     8386559,
                                              8386560, 8386561, 9999999, 10000000, 99999999, 100000000};
    for (const std::uint32_t max : maxes) {
        const int digits = max == 0 ? 0 : static_cast<int>(std::to_string(max).size());
        std::vector<std::string> numbers = {"0", "00", "1", "01", "9", "10", "0000000", "00000001", "99999999"};
        for (const std::int64_t near : {std::int64_t{max} - 1, std::int64_t{max}, std::int64_t{max} + 1}) {
            if (near < 0) continue;
            const std::string plain = std::to_string(near);
            numbers.push_back(plain);
            numbers.push_back(std::string(1, '0').append(plain));
        }
        for (const std::string& number : numbers) {
            if (number.size() > 8) continue;
            std::uint64_t chunk = 0;
            std::memcpy(&chunk, (number + "\n\x1a\x1a\x1a\x1a\x1a\x1a\x1a").data(), 8);
            const int n = static_cast<int>(number.size());
            const std::uint64_t value = std::stoull(number);
            const bool want = max <= 99999999u && n <= digits && value >= 1 && value <= max;
            EXPECT_EQ(textio::DecimalRange(max).holds(chunk, n), want) << number << " against " << max;
        }
    }
}

// The in-place reading that counts by a range: the same lists, each number
// in the range counted or converted, and counted where its digits tell.
TEST_F(PlainNumbers, CountedByARange) {
    std::string data = "1 2 1\n";
    for (int i = 0; i < 3000; ++i) data += std::to_string(i * 7919 % 9000000) + (i % 5 == 0 ? "\r\n" : " ");
    for (const std::string& end : {std::string(""), std::string("x"), std::string("0012 \f 5")}) {
        for (const std::uint32_t max : {1u, 4096u, 8386559u, 8386560u, 9000000u, 99999999u}) {
            std::int64_t counted_numbers = 0;
            check(data + end, max, &counted_numbers);
            // Built without the fast paths, nothing is read in place.
            if (textio::fast::ENABLED) {
                EXPECT_GT(counted_numbers, 0) << max;
            }
        }
    }
}

// Lists drawn at random from plain numbers of 1 to 10 digits and every kind
// of blank, some with a stray token, several across the buffer's end.
TEST_F(PlainNumbers, RandomListsAcrossTheBuffer) {
    std::mt19937 random(20270103);
    const std::vector<std::string> blanks = {" ", "\n", "\r\n", "\t", "  ", " \n", "\n\n"};
    const std::vector<std::string> strays = {"x", "-4", "+4", "99999999999", "\f", std::string(1, '\0'), "\x1a"};
    for (int round = 0; round < 60; ++round) {
        const bool large = round % 10 == 0;
        const std::size_t size = large ? textio::BUFFER_BYTES + 4096 : 200 + random() % 3000;
        std::string data;
        while (data.size() < size) {
            // Now and then ten digits, which may pass the signed limit and
            // end the list in a read error.
            const int digits = random() % 500 == 0 ? 10 : 1 + static_cast<int>(random() % 9);
            std::string number;
            for (int i = 0; i < digits; ++i) number += static_cast<char>('0' + random() % 10);
            data += number + blanks[random() % blanks.size()];
        }
        if (round % 2 == 1) data.insert(random() % data.size(), strays[random() % strays.size()]);
        check(data);
        check(data, 1 + random() % 8386560);
    }
}

}  // namespace
}  // namespace unit
