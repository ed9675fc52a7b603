#include "checker/driver.h"

#include <cstdlib>

#include "checker/graph.h"
#include "checker/report.h"
#include "checker/verify.h"
#include "textio/number.h"
#include "textio/runtime.h"

namespace checker {

char INPUT[textio::NAME_MAX_BYTES + 1];
char OUTPUT[textio::NAME_MAX_BYTES + 1];
char ANSWER[textio::NAME_MAX_BYTES + 1];

namespace {

constexpr std::int32_t PTS_MIN = -32768;
constexpr std::int32_t PTS_MAX = 32767;

// A file name cut at 255 bytes would name another file: a judge's long path
// would become the contestant's zero. The run stops instead.
[[gnu::noinline]] void take_file_name(std::int32_t i, char (&name)[textio::NAME_MAX_BYTES + 1]) {
    if (!textio::command_argument(i, name)) textio::stop_long_name(i, __builtin_return_address(0));
}

void open_or_give_verdict(textio::TextFile& f, const char* name, const VerdictLine& unopenable) {
    textio::open_for_reading(f, name);
    if (textio::take_io_error() != 0) REP(unopenable);
}

}  // namespace

void run() {
    const char* const table_pass = std::getenv("MSTCHECK_TABLE_PASS");
    table_pass_forced = table_pass != nullptr && table_pass[0] == '1' && table_pass[1] == '\0';
    char argument[textio::ARGUMENT_MAX_BYTES + 1];
    textio::command_argument(1, argument);
    const std::int32_t points = textio::integer_from_argument(argument);
    if (points < PTS_MIN || points > PTS_MAX) textio::stop_range();
    PTS = static_cast<std::int16_t>(points);

    take_file_name(2, INPUT);
    take_file_name(3, OUTPUT);
    take_file_name(4, ANSWER);

    // Every existence test comes before the first open: a missing answer is
    // reported even when the task input exists but cannot be opened.
    if (!textio::file_exists(INPUT)) REP(text::INPUT_MISSING);
    if (!textio::file_exists(OUTPUT)) REP(text::OUTPUT_MISSING);
    if (!textio::file_exists(ANSWER)) REP(text::ANSWER_MISSING);

    open_or_give_verdict(F0, INPUT, text::INPUT_UNOPENABLE);
    open_or_give_verdict(F1, OUTPUT, text::OUTPUT_UNOPENABLE);
    open_or_give_verdict(F2, ANSWER, text::ANSWER_UNOPENABLE);

    read_task();
    verify_output();
}

}  // namespace checker
