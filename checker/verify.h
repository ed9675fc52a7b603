// Judges the contestant's edge list (F1): any number of edge numbers, blanks
// of any kind between them. Ends in REP or in a fatal stop.
#pragma once

namespace checker {

[[noreturn]] void verify_output();

}  // namespace checker
