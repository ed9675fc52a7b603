// What every adapter shares: its own command line, the checker's pass run
// inside the process, and the judge's channels.
//
// An adapter starts no process and writes no report: the pass runs on the
// capture build of the platform layer (platform/capture.h), with POINTS = 1,
// and its end comes back as a Judgement. The adapter then answers in its
// judge's convention through the channels below and ends the process.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "adapters/judgement.h"
#include "platform/platform.h"

namespace adapters {

// An argument of the adapter's own command line, cut as the platform cuts
// one, and its zero byte.
using Argument = char[platform::NAME_MAX_BYTES + 1];

// Names and arguments the pass takes: one byte short of the platform's
// limit, since the adapter's own arguments come cut at that limit, and a
// name that fills it may be a longer one cut.
inline constexpr std::int32_t NAME_MAX_BYTES = platform::NAME_MAX_BYTES - 1;

// Answers the judgement in the judge's convention and ends the process. It
// may run inside a processor-fault handler.
using Answer = void (*)(const Judgement& judgement);

// First thing in main: keeps the command line and routes processor faults.
// A standard stream that the judge did not give (input, output or error not
// open) is a judge failure then, answered by ANSWER_WITH with nothing yet
// opened: the first file opened would take the stream's place, and be read
// as the contestant output or written as a message.
void start(int argc, char** argv, Answer answer_with);

// The adapter's own argument I (1-based), cut to 255 bytes; empty when it
// is not there.
void own_argument(int i, Argument& out);
// How many arguments the adapter was given, empty ones included.
std::int32_t own_argument_count();

// The adapter's own arguments 1, 2, ... into NAMES, file names for the pass;
// false with WHY when one is missing (USAGE) or too long. With AT, name K is
// argument AT[K].
bool take_names(std::initializer_list<Argument*> names, const char* usage, Text& why);
bool take_names(std::initializer_list<Argument*> names, const std::int32_t* at, const char* usage, Text& why);

// Runs the checker's pass on the three files and hands its judgement to
// ANSWER. The names must stay as they are until the process ends.
[[noreturn]] void run_pass(const char* input, const char* output, const char* answer, Answer answer_with);
// The same with the contestant output read from standard input, as it comes.
[[noreturn]] void run_pass_on_standard_input(const char* input, const char* answer, Answer answer_with);

// A judge failure before any pass: a usage or setup problem.
[[noreturn]] void fail_before_pass(const Text& why, Answer answer_with);

// The judge's channels.
void to_standard_error(const Text& line);
// True only when standard output took all of LINE.
bool to_standard_output(const Text& line);
// Opens the judge's file NAME as the judges' own libraries do (created, or
// cut when it exists; a device is written as it is) and writes CONTENT;
// false when any step fails.
bool write_file(const char* name, const Text& content);
// True when both names lead to one existing file.
bool same_file(const char* a, const char* b);
[[noreturn]] void end(std::int32_t status);

}  // namespace adapters
