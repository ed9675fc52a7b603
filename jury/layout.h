// What the scanner does not show of a jury file: where its lines are, and
// what its line skips pass over. The file's bytes are walked by the scanner's
// own token and line rules (a token is 1 to 255 bytes above 32, blanks are
// the bytes 0 .. 32 but 26, a byte 26 ends the data, a line ends in LF, CR or
// CR LF), read after the scanner has closed the file, since it holds it with
// no sharing. A malformed number is a token like any other, so the walk takes
// the same reads as the scanner, whatever the numbers are.
#pragma once

#include <cstdint>
#include <vector>

#include "jury/findings.h"
#include "jury/task_input.h"

namespace jury {

class Layout {
public:
    // False when the file cannot be read.
    bool load(const char* name);

    // The bytes, followed by one byte 26 that ends every scan.
    const unsigned char* bytes() const { return bytes_.data(); }
    std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()) - 1; }

    // The 1-based line of each offset, for ascending offsets.
    std::vector<std::int64_t> lines_of(const std::vector<std::int64_t>& ascending) const;

private:
    std::vector<unsigned char> bytes_{26};
};

// Takes the line reads that SCAN took, noting the warnings. Returns how many
// edge lines hold at least one number.
std::int32_t walk_task_input(const Layout& layout, const Header& h, const EdgeScan& scan, Findings& findings);

// Takes the reads that the scanner took, noting the warnings; COUNT as
// reference_count gives it. Returns how many of them met a number.
std::size_t walk_reference(const Layout& layout, std::size_t reads, std::int64_t count, Findings& findings);

// Gives the shown findings of ROLE their lines.
void resolve_lines(Findings& findings, Role role, const Layout& layout);

}  // namespace jury
