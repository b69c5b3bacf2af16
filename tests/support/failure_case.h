#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace test {

// A whole-program run that fails with one line: the responder's options, the
// program's arguments, the line it prints, and the least time the run may
// take (a wait for a reply that never comes).
struct FailureCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> args;
    const char* line;
    std::chrono::milliseconds atLeast{0};
};

}  // namespace test
