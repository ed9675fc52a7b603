// Scanner calls made ahead of their turn and handed back in it
// (checker/recording.h): the judging, run over the calls kept and then on
// the file itself, must see what it would see on the file alone, call by
// call, result and sticky error, wherever the calls ahead stopped; and
// with an error already pending when its turn comes, nothing at all.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "checker/recording.h"
#include "scratch_files.h"
#include "textio/textfile.h"

namespace unit {
namespace {

constexpr std::int64_t B = textio::BUFFER_BYTES;

struct Seen {
    std::int32_t result;
    std::uint16_t error;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) { *os << s.result << " (error " << s.error << ")"; }

using Calls = checker::Recording<64>;

// The verifier's loop, an end-of-data test and a read for each number, the
// error taken after the read; at most LIMIT numbers. Each call's result and
// the error after it, by AT_END and READ.
template <class AtEnd, class Read>
std::vector<Seen> listing_loop(AtEnd at_end, Read read, int limit) {
    std::vector<Seen> seen;
    for (int i = 0; i < limit; ++i) {
        const bool end = at_end();
        seen.push_back({end, textio::io_error});
        if (end) break;
        seen.push_back({read(), textio::io_error});
        if (textio::take_io_error() != 0) break;
    }
    return seen;
}

class Recording : public ScratchFiles {
protected:
    // The loop on DATA made ahead for AHEAD numbers, its error taken back,
    // then with ERROR pending run in turn; against the same loop on a copy.
    void expect_same_as_the_file(const std::string& data, int ahead, std::uint16_t error) {
        Calls calls;
        open_data(data);
        textio::open_for_reading(second, write("copy", data).c_str());
        ASSERT_EQ(textio::io_error, 0);
        listing_loop([&] { return calls.at_end_of_data_ahead(file); }, [&] { return calls.read_signed_ahead(file); },
                     ahead);
        textio::take_io_error();

        textio::io_error = error;
        const std::vector<Seen> in_turn =
            listing_loop([&] { return calls.at_end_of_data(file); }, [&] { return calls.read_signed(file); }, 1000);
        textio::io_error = error;
        const std::vector<Seen> live = listing_loop([&] { return textio::at_end_of_data(second); },
                                                    [&] { return textio::read_signed(second); }, 1000);
        EXPECT_EQ(in_turn, live);
        textio::take_io_error();
        reset_files();
    }
};

TEST_F(Recording, JudgingOverCallsMadeAheadSeesTheFile) {
    const std::vector<std::string> files = {
        "1 2 3\n",
        "1 2 x 4\n",
        "1 2\x1a 3\n",
        "7 99999999999 8\n",
        // The end-of-data test looks past the buffer, and goes back.
        "5" + std::string(B - 1, ' ') + "  \r\n",
        "5" + std::string(B - 1, ' ') + " 6\n",
        // A number across the buffer's end.
        std::string(B - 1, ' ') + "12 3\n",
        "",
    };
    for (const std::string& data : files) {
        for (const int ahead : {0, 1, 2, 3, 1000}) {
            SCOPED_TRACE(testing::Message()
                         << data.size() << " bytes starting " << testing::PrintToString(data.substr(0, 12)) << ", "
                         << ahead << " numbers ahead");
            expect_same_as_the_file(data, ahead, 0);
            // A pending error makes every call do nothing, kept or not.
            expect_same_as_the_file(data, ahead, textio::IO_INVALID_INPUT);
        }
    }
}

// The reference answer's loop: a number read, then the test that only
// zeros follow, which ends it. A read that leaves an error is the last call
// kept.
template <class Read, class OnlyZeros>
std::vector<Seen> reference_loop(Read read, OnlyZeros only_zeros, int limit) {
    std::vector<Seen> seen;
    for (int i = 0; i < limit; ++i) {
        seen.push_back({read(), textio::io_error});
        const bool zeros = only_zeros();
        seen.push_back({zeros, textio::io_error});
        if (zeros) break;
    }
    return seen;
}

TEST_F(Recording, ReferenceLoopOverCallsMadeAheadSeesTheFile) {
    for (const std::string& data :
         std::vector<std::string>{"4 5 6", "4 y 6", "4 5\x1a 6", std::string(B - 2, ' ') + "3 4 5"}) {
        for (const int ahead : {0, 1, 2, 5}) {
            SCOPED_TRACE(testing::Message()
                         << testing::PrintToString(data.substr(0, 12)) << ", " << ahead << " numbers ahead");
            Calls calls;
            open_data(data);
            textio::open_for_reading(second, write("copy", data).c_str());
            for (int i = 0; i < ahead; ++i) {
                calls.read_signed_ahead(file);
                if (textio::io_error != 0 || calls.reads_only_zeros_ahead(file)) break;
            }
            textio::take_io_error();
            const std::vector<Seen> in_turn = reference_loop([&] { return calls.read_signed(file); },
                                                             [&] { return calls.reads_only_zeros(file); }, 5);
            textio::take_io_error();
            const std::vector<Seen> live = reference_loop([&] { return textio::read_signed(second); },
                                                          [&] { return textio::reads_only_zeros(second); }, 5);
            EXPECT_EQ(in_turn, live);
            textio::take_io_error();
            reset_files();
        }
    }
}

}  // namespace
}  // namespace unit
