// The checker's state, all of it in one place: process-wide, zero when the
// process starts, and filled by the one pass that the process runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "checker/recording.h"
#include "checker/reference_tree.h"
#include "checker/task.h"
#include "checker/verdicts.h"
#include "textio/textfile.h"

namespace checker {

// The lines that the streaming pass keeps: at most every number of the
// reference answer and every listing of the contestant output.
inline constexpr std::int32_t KEPT_MAX = (NV_MAX - 1) + LISTINGS_MAX;

struct State {
    // The arguments and the points (driver.cpp).
    std::int16_t PTS;  // points awarded on success
    char INPUT[textio::NAME_MAX_BYTES + 1];
    char OUTPUT[textio::NAME_MAX_BYTES + 1];
    char ANSWER[textio::NAME_MAX_BYTES + 1];
    // For the tests and the benchmark only, never for judging: the run takes
    // the table pass, MSTCHECK_TABLE_PASS=1 (textio::take_test_switches).
    bool table_pass_forced;

    // The task (graph.cpp, streaming.cpp): the table pass's edge table E, entries
    // 0 .. E_LAST, null when the streaming pass read the task.
    EDGE* E;
    std::int32_t E_LAST;
    std::int32_t NV;
    std::int32_t NE;
    std::uint64_t W0;  // reference cost
    std::int32_t kept_count;
    // The streaming pass's bit for each entry of E when the contestant
    // output lists more than its record holds (streaming.cpp), else null.
    std::uint8_t* listing_stops;
    std::size_t listing_stops_bytes;
    bool any_listing_stops;  // a bit of them is set

    // The contestant output's totals (verify.cpp).
    std::int32_t NT;  // edges listed
    std::uint64_t W;  // their cost
    // Set while no listed edge has touched the point; 1 .. NV_MAX.
    bool U[NV_MAX + 1];

    // The verdict that REP wrote (report.cpp).
    bool verdict_given;
    Verdict given;

    // Everything below is filled by a pass before it is read: a second pass
    // in one process needs none of its megabytes cleared (reset_state).

    // The contestant output's first LISTINGS_MAX listings that the judging
    // took, in its order, for the facts that an adapter or the jury tool
    // gives on a verdict: a list that may be a tree (verify.cpp).
    std::int32_t listed[LISTINGS_MAX];
    // Which points the listed edges join, and the reference's (verify.cpp).
    PointGroups listed_groups;
    PointGroups reference_groups;
    // The reference answer's numbers as the judging read them, 0 from where
    // its data ends, for NV up to NV_MAX (graph.cpp).
    std::int32_t reference_numbers[NV_MAX - 1];
    // The lines the streaming pass keeps (streaming.cpp): their numbers,
    // ascending and each once by the time the edge lines are read, followed
    // by a number that no line has; and each line's entry, all zero until
    // the reading reaches the line.
    std::int32_t kept_numbers[KEPT_MAX + 1];
    EDGE kept_edges[KEPT_MAX];
    Recording<REFERENCE_CALLS_MAX> reference_calls;
    Recording<OUTPUT_CALLS_MAX> output_calls;
    // The task input, the contestant output, the reference answer, and the
    // report inside REP only; a file's buffer is filled when it is read.
    textio::TextFile F0;
    textio::TextFile F1;
    textio::TextFile F2;
    textio::TextFile F;
};

extern State state;

// Back to how a new process finds the state, the edge table given back: for
// a harness that runs many passes in one process. Files left open stay
// open; the harness closes them first.
void reset_state();

}  // namespace checker
