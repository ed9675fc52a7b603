#include "checker/driver.h"

#include "checker/graph.h"
#include "checker/verify.h"
#include "textio/fatal.h"
#include "textio/number.h"

namespace checker {

std::int16_t PTS = 0;
char INPUT[textio::NAME_MAX_BYTES + 1];
char OUTPUT[textio::NAME_MAX_BYTES + 1];
char ANSWER[textio::NAME_MAX_BYTES + 1];

textio::TextFile F0;
textio::TextFile F1;
textio::TextFile F2;
textio::TextFile F;

namespace {

constexpr char REPORT_NAME[] = "report";
constexpr std::int32_t PTS_MIN = -32768;
constexpr std::int32_t PTS_MAX = 32767;

void open_or_give_verdict(textio::TextFile& f, const char* name, const VerdictLine& unopenable) {
    textio::open_for_reading(f, name);
    if (textio::take_io_error() != 0) REP(unopenable);
}

}  // namespace

[[gnu::noinline]] void REP(const VerdictLine& MSG) {
    const void* caller = __builtin_return_address(0);
    textio::open_for_writing(F, REPORT_NAME);
    textio::io_check(caller);
    textio::write_bytes(F, MSG.bytes(), MSG.size());
    textio::io_check(caller);
    textio::write_line_end(F);
    textio::io_check(caller);
    textio::close(F);
    textio::io_check(caller);
    textio::halt(0);
}

void run() {
    char argument[textio::NAME_MAX_BYTES + 1];
    platform::command_argument(1, argument);
    const std::int32_t points = textio::integer_from_argument(argument);
    if (points < PTS_MIN || points > PTS_MAX) textio::stop_range();
    PTS = static_cast<std::int16_t>(points);

    platform::command_argument(2, INPUT);
    platform::command_argument(3, OUTPUT);
    platform::command_argument(4, ANSWER);

    // Every existence test comes before the first open: a missing answer is
    // reported even when the task input exists but cannot be opened.
    if (!platform::file_exists(INPUT)) REP(text::INPUT_MISSING);
    if (!platform::file_exists(OUTPUT)) REP(text::OUTPUT_MISSING);
    if (!platform::file_exists(ANSWER)) REP(text::ANSWER_MISSING);

    open_or_give_verdict(F0, INPUT, text::INPUT_UNOPENABLE);
    open_or_give_verdict(F1, OUTPUT, text::OUTPUT_UNOPENABLE);
    open_or_give_verdict(F2, ANSWER, text::ANSWER_UNOPENABLE);

    read_task();
    verify_output();
}

}  // namespace checker
