#pragma once

#include <string>

#include "tests/support/process.h"

namespace test {

// Runs the tests of this program that match `filter` once more, inside a
// private user, mount and network namespace whose /etc/hosts holds
// `hostsLines` and whose names resolve from that file alone (never through
// DNS), with loopback up. Returns what that run printed and its status.
ProcessResult RunInTestHosts(const std::string& filter, const std::string& hostsLines);

// True in the run that RunInTestHosts started. Tests meant for that run skip
// themselves elsewhere.
bool InsideTestHosts();

}  // namespace test
