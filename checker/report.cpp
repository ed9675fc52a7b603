#include "checker/report.h"

#include "checker/state.h"
#include "textio/runtime.h"

namespace checker {

namespace {

constexpr char REPORT_NAME[] = "report";

}  // namespace

[[gnu::noinline]] void REP(const VerdictLine& MSG) {
    const void* caller = __builtin_return_address(0);
    state.given = MSG.verdict();
    state.verdict_given = true;
    // Run in process, the pass hands its verdict to its caller alone; an
    // error left pending stops it still, as at the report's open.
    if (textio::in_process_pass != nullptr) {
        textio::io_check(caller);
        textio::halt(0);
    }
    textio::open_for_writing(state.F, REPORT_NAME);
    textio::io_check(caller);
    textio::write_bytes(state.F, MSG.bytes(), MSG.size());
    textio::io_check(caller);
    textio::write_line_end(state.F);
    textio::io_check(caller);
    textio::close(state.F);
    textio::io_check(caller);
    textio::halt(0);
}

}  // namespace checker
