#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test {

// Runs `command` inside a private user, mount and network namespace (made by
// `unshare -rmn` for this call alone), with our responder serving 127.0.0.1
// and ::1 port 123 there, and names resolving from `hostsLines` alone.
// `responder` is the responder's program and options; empty starts none.
ProcessResult RunInPrivateNetwork(const std::vector<std::string>& responder,
                                  const std::vector<std::string>& command,
                                  const std::string& hostsLines = "127.0.0.1 localhost\n");

}  // namespace test
