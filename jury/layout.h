// What the scanner does not show of a jury file: where its lines are, and
// what its line skips pass over. The file is walked, after the scanner has
// let it go (it holds it with no sharing), by the scanner's own token and
// line rules: a token is 1 to 255 bytes above 32, blanks are the bytes
// 0 .. 32 but 26, a byte 26 ends the data, a line ends in LF, CR or CR LF. A
// malformed number is a token like any other, so the walk takes the same
// reads as the scanner, whatever the numbers are.
#pragma once

#include <cstdint>
#include <vector>

#include "jury/findings.h"
#include "jury/task_input.h"

namespace jury {

struct Walk {
    bool readable = true;
    // How many of the reads met a number (edge lines: at least one).
    std::int64_t held = 0;
    // The lines of the places asked for and of the warnings noted, ascending.
    std::vector<std::int64_t> places;
    std::vector<std::int64_t> lines;
};

// Takes the first line and the SCAN's line reads, noting the warnings, and
// finds the lines of PLACES (ascending).
Walk walk_task_input(const char* name, const Header& h, const EdgeScan& scan, std::vector<std::int64_t> places,
                     Findings& findings);

// Takes READS plain reads; COUNT as reference_count gives it.
Walk walk_reference(const char* name, std::size_t reads, std::int64_t count, std::vector<std::int64_t> places,
                    Findings& findings);

}  // namespace jury
