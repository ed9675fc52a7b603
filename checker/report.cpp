#include "checker/report.h"

namespace checker {

std::int16_t PTS = 0;

textio::TextFile F0;
textio::TextFile F1;
textio::TextFile F2;
textio::TextFile F;

namespace {

constexpr char REPORT_NAME[] = "report";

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

}  // namespace checker
