// The facts behind a verdict on a list of edges, in their short form, for a
// channel of the judge that only the jury reads (Kattis' and DOMjudge's
// judgemessage.txt): never for one that a contestant is shown, as they
// quote the task's edges, the reference's cost among them.
//
//   a listed spanning tree that costs more than the reference:
//     exchange: unused edge 5 (5-6, cost 3) replaces listed edge 6 (1-6, cost 16): saves 13
//   listed edges that do not join every point:
//     groups: 2, the group of point 1 holds 6 of 8 points; cheapest edge between two groups: edge 9 (3-8, cost 3)
//
// They need every edge of the task, which the streaming pass does not keep:
// the task input is read once more, line by line, after the pass, into no
// more than the fixed tables of the listed tree (checker/tree_paths.h) and
// of its groups. mstjury explain gives the same facts in full.
#pragma once

#include "adapters/text.h"

namespace adapters {

// After a pass that gave a verdict: the facts for it, one line each ended
// by LF, added to OUT; none for a verdict without them, or when the task
// input cannot be read again as the pass read it.
void add_jury_facts(const char* input, Text& out);

}  // namespace adapters
