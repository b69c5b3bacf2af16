// Does the program's link keep only the code that the program reaches?
// The program's link keeps only what the program reaches (cmake/lean_link.cmake):
// without it the static C++ runtime brings about 70 KB of code and read-only
// data that nothing calls (192 KB in all on amd64), which start-up maps and
// the kernel reads in around every page it touches. A toolchain or a flag
// that lets the whole archive members back in fails here, not only in
// scripts/bench.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/process.h"

namespace {

// What `size` counts as text: code, read-only data and unwind tables. 69 KB
// on amd64 with g++ 12 at -O2, 70 KB on arm64; the runtime's terminate
// handler back, with the demangler it brings (platform/terminate_handler.cpp),
// would be 118 KB.
constexpr unsigned long kMostTextBytes = 96 * 1024;

TEST(LeanBinary, KeepsOnlyWhatTheProgramReaches) {
    if (!TIMEPROBE_OPTIMIZED) {
        GTEST_SKIP() << "the size holds for an optimised build without sanitizers";
    }
    const test::ProcessResult r = test::RunProcess({"size", "-B", TIMEPROBE_FILE});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // A header line, then "text data bss dec hex filename".
    std::istringstream lines(r.out);
    std::string header;
    unsigned long text = 0;
    ASSERT_TRUE(std::getline(lines, header) && lines >> text) << r.out;
    EXPECT_LE(text, kMostTextBytes) << r.out;
}

}  // namespace
