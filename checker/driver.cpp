#include "checker/driver.h"

#include "checker/report.h"
#include "checker/state.h"
#include "checker/streaming.h"
#include "checker/verify.h"
#include "platform/platform.h"
#include "textio/number.h"
#include "textio/runtime.h"

namespace checker {

namespace {

constexpr std::int32_t PTS_MIN = -32768;
constexpr std::int32_t PTS_MAX = 32767;

// A file name cut at 255 bytes would name another file: a judge's long path
// would become the contestant's zero. The run stops instead.
[[gnu::noinline]] void take_file_name(std::int32_t i, char (&name)[textio::NAME_MAX_BYTES + 1]) {
    if (!textio::command_argument(i, name)) textio::stop_long_name(i, __builtin_return_address(0));
}

// A system short of descriptors or memory says nothing of the file: the run
// stops, a judge failure, rather than give the file's "cannot open" verdict.
[[gnu::noinline]] void open_or_give_verdict(textio::TextFile& f, const char* name, VerdictKind unopenable) {
    textio::open_for_reading(f, name);
    if (platform::io::is_shortage(textio::io_error)) textio::io_check(__builtin_return_address(0));
    if (textio::take_io_error() != 0) REP(rejection(unopenable));
}

}  // namespace

void run() {
    // A pass run in process keeps the whole task: its caller reads the edges.
    state.table_pass_forced = textio::table_pass_asked || textio::in_process_pass != nullptr;
    char argument[textio::ARGUMENT_MAX_BYTES + 1];
    textio::command_argument(1, argument);
    const std::int32_t points = textio::integer_from_argument(argument);
    if (points < PTS_MIN || points > PTS_MAX) textio::stop_range();
    state.PTS = static_cast<std::int16_t>(points);

    take_file_name(2, state.INPUT);
    take_file_name(3, state.OUTPUT);
    take_file_name(4, state.ANSWER);
    platform::contestant_output_is(state.OUTPUT);

    // Every existence test comes before the first open: a missing answer is
    // reported even when the task input exists but cannot be opened.
    if (!textio::file_exists(state.INPUT)) REP(rejection(VerdictKind::input_missing));
    if (!textio::file_exists(state.OUTPUT)) REP(rejection(VerdictKind::output_missing));
    if (!textio::file_exists(state.ANSWER)) REP(rejection(VerdictKind::answer_missing));

    // The task input and the reference answer of one version of the test,
    // however the jury replaces its folder meanwhile.
    textio::read_as_one_test(state.INPUT, state.ANSWER);
    open_or_give_verdict(state.F0, state.INPUT, VerdictKind::input_unopenable);
    open_or_give_verdict(state.F1, state.OUTPUT, VerdictKind::output_unopenable);
    open_or_give_verdict(state.F2, state.ANSWER, VerdictKind::answer_unopenable);

    read_task();
    verify_output();
}

const Verdict* given_verdict() { return state.verdict_given ? &state.given : nullptr; }

std::int32_t task_edge_count() { return state.NE; }

}  // namespace checker
