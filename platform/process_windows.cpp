// Windows: no program is run. A job object would hold the group and its
// limits, but the jury tool's runs are built and tested on Linux only, so
// mstjury.exe says that stress is not available instead of running programs
// it was never tested to contain.
#include "platform/process.h"

#include <io.h>

namespace platform {

bool can_run_programs() { return false; }

ProgramRun run_program(const std::vector<std::string>&, const std::string&, const std::string&, const std::string&,
                       const std::string&, const ProgramLimits&) {
    ProgramRun run;
    run.why = "programs are not run on Windows";
    return run;
}

std::string own_program() { return ""; }

bool standard_error_is_terminal() { return _isatty(2) != 0; }

}  // namespace platform
