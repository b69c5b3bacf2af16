#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test {

// chronyd as a real NTP server for the tests: a local reference at `stratum`
// on 127.0.0.1 and ::1 port 123, inside a private user and network namespace
// of its own, with its configuration, pid and drift files in a temporary
// folder. It runs with -x, so it never touches a clock; inside its user
// namespace the kernel would refuse it the real one anyway.
class ChronyServer {
  public:
    explicit ChronyServer(int stratum);
    ~ChronyServer();
    ChronyServer(const ChronyServer&) = delete;
    ChronyServer& operator=(const ChronyServer&) = delete;

    // Starts chronyd; false, with the reason, when it is not installed. It
    // may still fail on its own; its log then says why.
    bool Start(std::string* why);
    // chronyd stays in the foreground, so false means it has ended.
    bool Running();

    // Runs `command` to its end inside chronyd's network namespace.
    ProcessResult RunBeside(const std::vector<std::string>& command) const;

    // Ends chronyd by its own pid; its exit status, -1 if a signal ended it.
    int Stop();

    // What chronyd has logged so far.
    std::string Log() const;

  private:
    int stratum;
    TemporaryFolder folder;
    std::unique_ptr<BackgroundProcess> process;
};

}  // namespace test
