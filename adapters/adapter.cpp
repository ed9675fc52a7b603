/*
 * Runs the checker's pass inside the process and hands its end to a function that answers the
 * judge. The caller first goes through start, then collects its file names, then enters one of the
 * two pass functions, which share run. When the pass ends, on_pass_end turns that end into the
 * static judgement and calls the stored answer function. Failures found before the pass fill the
 * same judgement but call the answer function directly.
 */
#include "adapters/adapter.h"

#include <iterator>

#include "checker/driver.h"
#include "textio/runtime.h"

namespace adapters {
namespace {

constexpr char POINTS[] = "1";
// The pass's name for a contestant output that it reads from a handle: it
// opens no file by it.
constexpr char STANDARD_INPUT[] = "standard input";
// Every answer ends the process. Were one to return, this status is a judge
// failure in every convention: none takes it for accepted or rejected.
constexpr std::int32_t ANSWER_RETURNED = 6;

// Kept here because the pass-end callback receives nothing but the pass's end; run sets it before
// the pass starts.
Answer answer = nullptr;
// Static: a fault handler's stack is small.
Judgement judgement;

void on_pass_end(const platform::capture::PassEnd& pass_end) {
    judge(pass_end, judgement);
    answer(judgement);
    end(ANSWER_RETURNED);
}

struct NamedStream {
    platform::capture::StandardStream stream;
    const char* name;
};
constexpr NamedStream STANDARD_STREAMS[] = {
    {platform::capture::StandardStream::input, "standard input"},
    {platform::capture::StandardStream::output, "standard output"},
    {platform::capture::StandardStream::error, "standard error"},
};

// "standard input and standard error are closed: ...", or nothing when
// every standard stream is open.
void describe_closed_streams(Text& out) {
    // One slot for each stream in the table, so the list fits even when all are closed.
    const char* closed[std::size(STANDARD_STREAMS)];
    std::int32_t count = 0;
    for (const NamedStream& s : STANDARD_STREAMS)
        if (!platform::capture::standard_stream_open(s.stream)) closed[count++] = s.name;
    if (count == 0) return;
    // With three names the separators are nothing, then ", " at i = 1 (2 is not 3), then " and "
    // at i = 2.
    for (std::int32_t i = 0; i < count; ++i) out.add(i == 0 ? "" : i + 1 == count ? " and " : ", ").add(closed[i]);
    out.add(count == 1 ? " is closed: the judge started the checker without it"
                       : " are closed: the judge started the checker without them");
    out.add(", a fault of the judge's setup; nothing was judged");
}

}  // namespace

void start(int argc, char** argv, Answer answer_with) {
    textio::start(argc, argv);
    Text why;
    describe_closed_streams(why);
    // This call does not return, so a caller that gets past start has all three streams open.
    if (why.size() > 0) fail_before_pass(why, answer_with);
}

void own_argument(int i, Argument& out) { platform::system_command_argument(i, out); }

std::int32_t own_argument_count() { return platform::system_command_argument_count(); }

bool take_names(std::initializer_list<Argument*> names, const char* usage, Text& why) {
    // Three entries, so this form takes at most three names.
    constexpr std::int32_t IN_ORDER[] = {1, 2, 3};
    return take_names(names, IN_ORDER, usage, why);
}

// WHY must come in empty, as the result is read from its size. A missing name outranks one that is
// too long: it replaces the text gathered so far with USAGE and returns at once, while after a
// long name the loop goes on, to fill the other names and to find a missing one.
bool take_names(std::initializer_list<Argument*> names, const std::int32_t* at, const char* usage, Text& why) {
    int i = 0;
    for (Argument* name : names) {
        own_argument(at[i++], *name);
        if ((*name)[0] == '\0') {
            why.clear();
            why.add(usage);
            return false;
        }
        if (why.size() == 0 && length(*name) > NAME_MAX_BYTES)
            why.add("a file name is longer than ")
                .add(static_cast<std::int64_t>(NAME_MAX_BYTES))
                .add(" bytes: ")
                .add_escaped(*name);
    }
    return why.size() == 0;
}

namespace {

[[noreturn]] void run(const char* input, const char* output, const char* answer_name, Answer answer_with,
                      platform::Handle output_handle) {
    answer = answer_with;
    // The array stays valid for the whole pass, since this function never returns.
    const char* const arguments[] = {POINTS, input, output, answer_name};
    platform::capture::set_pass(arguments, 4, on_pass_end, output_handle);
    checker::run();
}

}  // namespace

void run_pass(const char* input, const char* output, const char* answer_name, Answer answer_with) {
    run(input, output, answer_name, answer_with, platform::NO_HANDLE);
}

void run_pass_on_standard_input(const char* input, const char* answer_name, Answer answer_with) {
    run(input, STANDARD_INPUT, answer_name, answer_with, platform::capture::standard_input());
}

void fail_before_pass(const Text& why, Answer answer_with) {
    judgement.outcome = Outcome::judge_failure;
    judgement.message.clear();
    judgement.message.add(why);
    answer_with(judgement);
    end(ANSWER_RETURNED);
}

void to_standard_error(const Text& line) { platform::write_standard_error(line.bytes(), line.size()); }

bool to_standard_output(const Text& line) {
    return platform::system_write(platform::capture::standard_output(),
                                  reinterpret_cast<const unsigned char*>(line.bytes()), line.size());
}

bool write_file(const char* name, const Text& content) {
    std::uint16_t code = 0;
    const platform::Handle h = platform::capture::open_judge_file(name, code);
    if (h == platform::NO_HANDLE) return false;
    const bool written =
        platform::system_write(h, reinterpret_cast<const unsigned char*>(content.bytes()), content.size());
    // Closed whether or not the write succeeded; the result is the write's.
    platform::system_close(h);
    return written;
}

bool same_file(const char* a, const char* b) { return platform::capture::same_file(a, b); }

void end(std::int32_t status) { platform::system_exit_process(status); }

}  // namespace adapters
