// Does an uncaught exception end the program as the runtime's handler would, with a fixed line?
// An exception that nothing catches ends the program as the C++ runtime's own
// handler ends it, on the same stream and with the same signal, only with a
// fixed line (platform/terminate_handler.cpp). The probe is one program
// linked twice: with the program's handler and with the runtime's.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/process.h"

namespace {

struct UncaughtCase {
    const char* name;
    const char* how;       // the probe's argument
    const char* line;      // what the program's handler writes
    const char* runtimes;  // what the runtime's handler writes
};

class Uncaught : public testing::TestWithParam<UncaughtCase> {};

TEST_P(Uncaught, EndsAsTheRuntimesHandlerDoesWithAFixedLine) {
    const UncaughtCase& c = GetParam();
    const test::ProcessResult own = test::RunProcess({UNCAUGHT_PROBE_BINARY, c.how});
    const test::ProcessResult runtime = test::RunProcess({UNCAUGHT_RUNTIME_PROBE_BINARY, c.how});
    ASSERT_TRUE(runtime.err.starts_with(c.runtimes)) << runtime.err;
    // What follows the handler's text is not the handler's: under user-mode
    // emulation, the emulator's line about the signal.
    const std::string after = runtime.err.substr(std::string(c.runtimes).size());
    EXPECT_EQ(own.err, c.line + after);
    // Nothing on standard output, which a script reads for the report.
    EXPECT_EQ(runtime.out, "");
    EXPECT_EQ(own.out, "");
    EXPECT_EQ(own.exitStatus, runtime.exitStatus);
    EXPECT_EQ(own.signal, runtime.signal);
    EXPECT_EQ(own.signal, SIGABRT);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Uncaught,
    testing::Values(UncaughtCase{"Thrown", "throw",
                                 "terminate called after throwing an exception\n",
                                 "terminate called after throwing an instance of "
                                 "'std::runtime_error'\n  what():  nothing catches this\n"},
                    UncaughtCase{"NoneActive", "terminate",
                                 "terminate called without an active exception\n",
                                 "terminate called without an active exception\n"}),
    test::CaseName());

}  // namespace
