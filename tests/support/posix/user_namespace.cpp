/*
 * Compares the fields of each line of this process's user ID map with the identity map "0 0
 * 4294967295".
 */
#include "tests/support/posix/user_namespace.h"

#include <fstream>
#include <sstream>
#include <string>

namespace test {

bool InOwnUserNamespace() {
    std::ifstream map("/proc/self/uid_map");
    bool anyLine = false;
    for (std::string line; std::getline(map, line);) {
        anyLine = true;
        std::istringstream fields(line);
        std::string inside, outside, count, rest;
        fields >> inside >> outside >> count;
        // A line such as "0 1000 1", as `unshare -r` writes for user 1000, is not the identity.
        const bool identity =
            inside == "0" && outside == "0" && count == "4294967295" && !(fields >> rest);
        if (identity) {
            return false;
        }
    }
    return anyLine;
}

}  // namespace test
