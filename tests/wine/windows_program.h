#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test {

// timeprobe.exe as the Windows build made it, from TIMEPROBE_EXE; empty when
// that is not set (the program runs only in the Windows tree's tests).
std::string WindowsProgram();

// Skips the running test where there is no timeprobe.exe to run. For a test
// body or a fixture's SetUp.
#define SKIP_WITHOUT_WINDOWS_PROGRAM()       \
    if (!::test::WindowsProgram().empty()) { \
    } else                                   \
        GTEST_SKIP() << "TIMEPROBE_EXE is not set: the Windows build's tests run this program"

// The command line that runs timeprobe.exe with `args` under Wine, through
// the project's wrapper, in the prefix of TIMEPROBE_WINE_PREFIX.
std::vector<std::string> UnderWine(const std::vector<std::string>& args);

// The text with every "\n" written as "\r\n", as a Windows console program's
// C runtime writes its lines.
std::string WithCrlf(const std::string& text);

}  // namespace test
