#include "scanner_calls.h"

#include <cstdint>
#include <vector>

#include "fuzz_support.h"

namespace fuzz::calls {

std::int32_t read_signed(textio::TextFile& f) { return textio::read_signed(f); }
std::uint32_t read_unsigned(textio::TextFile& f) { return textio::read_unsigned(f); }
void skip_line(textio::TextFile& f) { textio::skip_line(f); }
bool at_end_of_data(textio::TextFile& f) { return textio::at_end_of_data(f); }
bool reads_only_zeros(textio::TextFile& f) { return textio::reads_only_zeros(f); }
textio::LineOfThree read_line_of_three(textio::TextFile& f) { return textio::read_line_of_three(f); }
// The lines by the reader's two steps in turn where there is an SSE2 step:
// the scalar one for the first line, the SSE2 one for the second, and so on;
// lines 3 and 4 of each four are passed over where they can be. Where there
// are block steps, each fourth line is first given to them in turn, SSE2
// and AVX2 where the processor has it, with a room of 1 to 8 lines or of
// all: every line they pass over is taken as passed, even past TAKE's no.
void read_lines_of_three(textio::TextFile& f, TakeLine take, void* context) {
    textio::LineOfThreeReader reader(f);
#if MSTCHECK_AVX2_BLOCKS
    const bool avx2 = textio::fast::avx2::processor_has();
#endif
    for (unsigned way = 0, tries = 0;; way = (way + 1) % 4) {
        const bool sse2 = way % 2 == 1;
        bool passed = false;
        textio::LineOfThree line{};
#if MSTCHECK_SSE2_LINES
        if (way == 0) {
            const std::int32_t room = ++tries % 9 == 0 ? INT32_MAX : static_cast<std::int32_t>(tries % 9);
            std::int32_t lines = reader.pass_usual_blocks<textio::fast::sse2::Blocks>(room);
#if MSTCHECK_AVX2_BLOCKS
            if (avx2 && tries % 2 == 0) lines += reader.pass_usual_blocks<textio::fast::avx2::Blocks>(room);
#endif
            // All of them are taken: the reader stands behind the last.
            bool go_on = true;
            for (; lines > 0; --lines)
                go_on = take(textio::LineOfThree{}, true, reader.only_zeros_left(), context) && go_on;
            if (!go_on) return;
        }
        if (way >= 2) passed = sse2 ? reader.pass_usual_sse2() : reader.pass_usual();
        if (!passed) line = sse2 ? reader.next_sse2() : reader.next();
#else
        if (way >= 2) passed = reader.pass_usual();
        if (!passed) line = reader.next();
        (void)sse2;
        (void)tries;
#endif
        if (!take(line, passed, reader.only_zeros_left(), context)) return;
    }
}

bool plain_line(jury::TracedReader& reader, jury::EdgeLineSeen& line) { return reader.plain_line(line); }

void compare_block_steps(const std::string& bytes, unsigned seed) {
#if MSTCHECK_SSE2_LINES
    namespace fast = textio::fast;
    using Lines = fast::UsualLines (*)(const unsigned char*, const unsigned char*, std::int32_t);
    using LinesWithin = fast::UsualLines (*)(const unsigned char*, const unsigned char*, std::int32_t, std::uint32_t);
    struct Step {
        const char* name;
        Lines lines;
        LinesWithin lines_within;
    };
    Step steps[2] = {{"SSE2", fast::sse2::Blocks::lines, fast::sse2::Blocks::lines_within}};
    int count = 1;
#if MSTCHECK_AVX2_BLOCKS
    if (fast::avx2::processor_has())
        steps[count++] = {"AVX2", fast::avx2::Blocks::lines, fast::avx2::Blocks::lines_within};
#endif
    // The buffer as the scanner holds it: the data, the sentinel, the slack.
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    buffer.push_back(26);
    buffer.resize(buffer.size() + textio::BUFFER_SLACK, '7');
    const unsigned char* const start = buffer.data();
    const unsigned char* const data_end = start + bytes.size();
    const std::int32_t room = seed % 4 == 0 ? INT32_MAX : static_cast<std::int32_t>(seed % 61 + 1);
    // The checker's bound, and each side of the four digits.
    const std::uint32_t maxes[] = {4096, 1000, 9999, 999, 1000 + seed % 9000};
    const std::uint32_t max = maxes[seed / 4 % 5];
    constexpr std::size_t STARTS_LOOKED_AT = 512;
    for (std::size_t at = 0; at < bytes.size() && at < STARTS_LOOKED_AT; ++at) {
        if (at != 0 && bytes[at - 1] != '\n') continue;
        const unsigned char* const p = start + at;
        const fast::UsualLines plain = fast::LineByLine::lines(p, data_end, room);
        const fast::UsualLines bounded = fast::LineByLine::lines_within(p, data_end, room, max);
        for (int i = 0; i < count; ++i) {
            const fast::UsualLines got = steps[i].lines(p, data_end, room);
            if (got.count != plain.count || (got.count != 0 && got.end != plain.end))
                fuzz::fail("%s block step from byte %zu, room %d: %d lines to %td, the per-line step %d to %td",
                           steps[i].name, at, room, got.count, got.end - start, plain.count, plain.end - start);
            const fast::UsualLines within = steps[i].lines_within(p, data_end, room, max);
            if (within.count != bounded.count || (within.count != 0 && within.end != bounded.end))
                fuzz::fail(
                    "%s block step from byte %zu, room %d, bound %u: %d lines to %td, the per-line step %d to %td",
                    steps[i].name, at, room, max, within.count, within.end - start, bounded.count, bounded.end - start);
        }
    }
#else
    (void)bytes;
    (void)seed;
#endif
}

}  // namespace fuzz::calls
