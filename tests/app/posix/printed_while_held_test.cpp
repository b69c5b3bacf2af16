// With /s, is a line printed while the privilege is held by a run that will not step?
// With /s, whether the clock privilege is still held at the moment each line
// is handed to the C library, not when the output reaches a file: the
// program's standard output is fully buffered, so a look at the write(2) of
// a line sees the state at the end of the run, after every give-up. The
// whole program runs in a child of this process, in a user namespace of the
// child's own (where it holds CAP_SYS_TIME over that namespace alone, and
// the clock does not belong to it), with standard output replaced by an
// unbuffered stream that marks each line begun while CAP_SYS_TIME is still
// permitted. These run once more inside a private network namespace with
// our responder on port 123, started by PrintedWhileHeld.RunsInAPrivateNetwork.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/sntp_app.h"
#include "platform/process_token.h"
#include "platform/socket_startup.h"
#include "tests/support/case_name.h"
#include "tests/support/emulation.h"
#include "tests/support/fake_clock.h"
#include "tests/support/responder.h"
#include "tests/support/test_hosts.h"

namespace {

bool ClockPrivilegeHeld() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) {
        return true;  // cannot tell: count it against the program
    }
    const unsigned bit = 1U << CAP_SYS_TIME;  // in the first word
    return ((data[0].permitted | data[0].effective) & bit) != 0;
}

// Each line goes to standard error, the child's channel back to the test,
// with "[held] " before it when its first character was handed over while
// the privilege was still held.
bool atLineStart = true;

ssize_t WriteMarked(void* /*cookie*/, const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (atLineStart && ClockPrivilegeHeld()) {
            std::fputs("[held] ", stderr);
        }
        std::fputc(text[i], stderr);
        atLineStart = text[i] == '\n';
    }
    return static_cast<ssize_t>(size);
}

struct LineCase {
    const char* name;
    std::vector<std::string> serving;  // the responder's options
    const char* host;
    bool startUpRefused;
    int exitStatus;
    // A pattern of what the child printed, each line marked: the report
    // comes while the privilege is held, for the step; a line that says why
    // there is no step must not.
    std::string printed;
};

[[noreturn]] void RunTheProgramMarkingEachLine(const LineCase& c) {
    if (unshare(CLONE_NEWUSER) != 0) {
        std::fprintf(stderr, "cannot make a user namespace: %s\n", std::strerror(errno));
        std::_Exit(90);
    }
    // As the program's entry does, and with standard output unbuffered, so
    // that each line reaches WriteMarked within the call that prints it.
    if (!platform::ReleaseClockPrivilegeAtStart()) {
        std::_Exit(91);
    }
    FILE* marked =
        fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, WriteMarked, nullptr, nullptr});
    if (marked == nullptr || std::setvbuf(marked, nullptr, _IONBF, 0) != 0) {
        std::_Exit(92);
    }
    stdout = marked;
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    test::FakeClock clock;  // a step reaches this, never the kernel
    std::optional<platform::SocketVersionReplacement> refused;
    if (c.startUpRefused) {
        refused.emplace(0x0000);  // below 1.0: refused on every machine
    }
    CSNTPApp app;
    std::string program = "timeprobe";
    std::string host = c.host;
    std::string sync = "/s";
    char* argv[] = {program.data(), host.data(), sync.data(), nullptr};
    std::exit(CWinApp::Run(3, argv));
}

class PrintedWhileHeldInside : public testing::TestWithParam<LineCase> {
  protected:
    void SetUp() override {
        if (!test::InsideTestHosts()) {
            GTEST_SKIP() << "runs in its own namespace, from PrintedWhileHeld";
        }
    }
};

TEST_P(PrintedWhileHeldInside, NoLineAfterTheRunKnowsItWillNotStep) {
    std::vector<std::string> serving = {"--port", "123"};
    serving.insert(serving.end(), GetParam().serving.begin(), GetParam().serving.end());
    const test::Responder responder(serving);
    EXPECT_EXIT(RunTheProgramMarkingEachLine(GetParam()),
                testing::ExitedWithCode(GetParam().exitStatus), GetParam().printed.c_str());
}

// The report's ten lines, printed while the privilege is still held for the
// step, and then `lines`.
LineCase AfterTheReport(const char* name, std::vector<std::string> serving, int exitStatus,
                        const std::string& lines) {
    return {name,  std::move(serving), "127.0.0.1",
            false, exitStatus,         "^(\\[held\\] [^\n]*\n){10}" + lines + "$"};
}

// The one line of a run that never got to a report.
LineCase Alone(const char* name, const char* host, bool startUpRefused, const std::string& line) {
    return {name, {}, host, startUpRefused, 1, "^" + line + "$"};
}

INSTANTIATE_TEST_SUITE_P(
    Table, PrintedWhileHeldInside,
    testing::Values(
        Alone("StartUpRefused", "127.0.0.1", true, "Failed to initialize Winsock, Error:10092\n"),
        // Nothing listens there.
        Alone("FailedQuery", "127.0.0.2", false,
              "Failed to retrieve time from NTP server, Error:10061\n"),
        AfterTheReport("NotSynchronized", {"--leap", "3"}, 1,
                       "Server is not synchronized, not synchronizing clock\n"),
        AfterTheReport("KissOfDeath", {"--stratum", "0"}, 1,
                       "Server is not synchronized, not synchronizing clock\n"),
        AfterTheReport("OverAnHour", {"--offset", "7200"}, 1,
                       "Time difference was greater was 1 hour, not synchronizing clock\n"
                       "You should first set the time manually to the approximate time\n"),
        // The marks at work: a run that steps (the fake clock takes the step)
        // prints its outcome before the privilege goes.
        AfterTheReport("Steps", {"--offset", "2.5"}, 0,
                       "\\[held\\] Time was successfully synchronized\n")),
    test::CaseName());

TEST(PrintedWhileHeld, RunsInAPrivateNetwork) {
    SKIP_UNDER_EMULATION(test::kEmulatorMakesNoUserNamespace);
    test::ExpectPassingInTestHosts("Table/PrintedWhileHeldInside.*", "127.0.0.1 localhost\n");
}

}  // namespace
