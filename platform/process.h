// Programs run by the jury tool (mstjury stress), the only processes that
// any part of the project starts. Each runs in a process group of its own,
// under a time and a memory limit; when it ends, or is killed at the time
// limit, every process left in its group is killed and reaped, so that
// nothing it started is left running.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProgramLimits {
    std::int64_t milliseconds;   // wall time; the group is killed when it is up
    std::uint64_t memory_bytes;  // address space of each process; 0, none
};

enum class ProgramEnd {
    exited,       // status: its exit status
    signalled,    // status: the signal; why: the signal's name
    out_of_time,  // killed at the time limit
    not_started,  // why: the system's reason
};

struct ProgramRun {
    ProgramEnd end = ProgramEnd::not_started;
    int status = 0;
    std::int64_t milliseconds = 0;
    std::string why;
};

// False where programs cannot be run so (Windows): run_program is then
// never called.
bool can_run_programs();

// Runs COMMAND (its first word the program, looked for on PATH when it has
// no slash; no shell) in FOLDER, standard input from the file INPUT (the
// null device when empty), standard output and standard error created as
// the files OUTPUT and ERRORS.
ProgramRun run_program(const std::vector<std::string>& command, const std::string& folder, const std::string& input,
                       const std::string& output, const std::string& errors, const ProgramLimits& limits);

// The file of the running program, for the programs that ship beside it.
std::string own_program();

bool standard_error_is_terminal();

}  // namespace platform
