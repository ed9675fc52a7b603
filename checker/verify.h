// Judges the contestant's edge list (F1): any number of edge numbers, blanks
// of any kind between them. Ends in REP or in a fatal stop.
#pragma once

namespace checker {

[[noreturn]] void verify_output();

// For the streaming pass (graph.cpp): the contestant output's listings read
// ahead of their turn, each edge they name kept as a line. False when the
// output lists more than can be kept: each edge line is then marked as well.
bool read_listings_ahead();

}  // namespace checker
