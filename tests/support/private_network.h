#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test {

// Whether `unshare -rn` can make a private user and network namespace here;
// the reason when it cannot. Asked once per test program.
bool PrivateNetworkAvailable(std::string* why);

// Skips the running test, with the reason, where no private network
// namespace can be made. For a test body or a fixture's SetUp.
#define SKIP_WITHOUT_PRIVATE_NETWORK()                            \
    if (std::string why; ::test::PrivateNetworkAvailable(&why)) { \
    } else                                                        \
        GTEST_SKIP() << why

// Runs `command` inside a private user, mount and network namespace (made by
// `unshare -rmn` for this call alone), with our responder serving 127.0.0.1
// and ::1 port 123 there, and names resolving from `hostsLines` alone.
// `responder` is the responder's program and options; empty starts none.
ProcessResult RunInPrivateNetwork(const std::vector<std::string>& responder,
                                  const std::vector<std::string>& command,
                                  const std::string& hostsLines = "127.0.0.1 localhost\n");

}  // namespace test
