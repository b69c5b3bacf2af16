#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test {

// Runs the tests of this program that match `filter` once more, inside a
// private user, mount and network namespace (scripts/in_private_network.sh)
// whose names resolve from `hostsLines` alone, never through DNS. With
// `responder` (the responder's program and options) our responder serves
// 127.0.0.1 and ::1 port 123 there. Returns what that run printed and its status.
ProcessResult RunInTestHosts(const std::string& filter, const std::string& hostsLines,
                             const std::vector<std::string>& responder = {});

// True in the run that RunInTestHosts started. Tests meant for that run skip
// themselves elsewhere.
bool InsideTestHosts();

}  // namespace test
