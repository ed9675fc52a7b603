// The tests of a folder: test folders that hold "input" or "answer", and
// names NAME.in or NAME.ans.
#pragma once

#include <string>
#include <vector>

namespace jury {

struct Test {
    std::string name;  // the folder, or the folder and NAME
    std::string input;
    std::string answer;
};

// By name; paths with "/" on every system. A test with one of its files
// missing, or with a name that holds no file to read (a dangling link, a
// pipe, a device, a directory), is listed as well: reading it says what is
// wrong, where leaving it out would drop it unseen.
std::vector<Test> tests_in(const std::string& folder);

}  // namespace jury
