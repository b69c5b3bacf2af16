#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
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

    // chronyd stays in the foreground, so false means it has ended.
    bool Running();

    // Runs `command` to its end inside chronyd's network namespace.
    ProcessResult RunBeside(const std::vector<std::string>& command) const;

    // kUnavailable: chronyd is not installed here, or ended at once (a
    // test skips); kTooSlow: it ran but never answered synchronised (a test
    // fails).
    enum class Readiness { kSynchronised, kUnavailable, kTooSlow };
    // Starts chronyd and waits until it serves the time. Until its sockets
    // are bound chronyd refuses, and until its local reference takes over it
    // answers "not synchronised" (leap indicator 3), so this runs `ask`
    // beside it until the output ends with `synchronisedEnding`, but not for
    // longer than `limit`. Unless synchronised, `why` says what chronyd and
    // the last run printed.
    Readiness StartAndAwaitSynchronisedAnswer(const std::vector<std::string>& ask,
                                              std::string_view synchronisedEnding,
                                              std::chrono::seconds limit, std::string* why);

    // Ends chronyd by its own pid; its exit status, -1 if a signal ended it.
    int Stop();

    // What chronyd has logged so far.
    std::string Log() const;

  private:
    // False, with the reason, when chronyd is not installed or cannot run.
    bool Start(std::string* why);

    int stratum;
    TemporaryFolder folder;
    std::unique_ptr<BackgroundProcess> process;
};

}  // namespace test
