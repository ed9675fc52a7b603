// The tests of a folder: test folders that hold "input" (and "answer"), and
// files NAME.in (with NAME.ans).
#pragma once

#include <string>
#include <vector>

namespace jury {

struct Test {
    std::string name;  // the folder, or the folder and NAME
    std::string input;
    std::string answer;  // which may be missing
};

// By name; paths with "/" on every system.
std::vector<Test> tests_in(const std::string& folder);

}  // namespace jury
