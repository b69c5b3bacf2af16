#pragma once

// The arm64 and armhf suites run under qemu's user-mode emulator on an amd64
// machine (cmake/emulated_programs.cmake). There a program's system calls are
// the emulator's, made for it: most checks hold as they are, but a tool that
// watches a process from outside (strace, valgrind) or a right that the
// kernel grants at exec (a file capability) sees the emulator, not the
// program. Such a test skips there, naming which.
#include <gtest/gtest.h>

#ifndef TIMEPROBE_EMULATED
#define TIMEPROBE_EMULATED 0
#endif

namespace test {

inline constexpr bool kUnderEmulation = TIMEPROBE_EMULATED != 0;

inline constexpr const char* kStraceSeesTheEmulator =
    "under user-mode emulation strace traces the emulator's system calls, not the program's";
inline constexpr const char* kValgrindRunsNativePrograms =
    "under user-mode emulation valgrind would check the emulator, not the program";
inline constexpr const char* kFileCapabilityIsTheEmulators =
    "under user-mode emulation the kernel executes the emulator, so a file capability on the "
    "program's file is never granted";
inline constexpr const char* kEmulatorMakesNoUserNamespace =
    "under user-mode emulation the process is the emulator, whose own threads keep it from "
    "making a user namespace (unshare fails with EINVAL)";

}  // namespace test

// Skips the test under user-mode emulation, for the reason given.
#define SKIP_UNDER_EMULATION(reason)  \
    do {                              \
        if (test::kUnderEmulation) {  \
            GTEST_SKIP() << (reason); \
        }                             \
    } while (false)
