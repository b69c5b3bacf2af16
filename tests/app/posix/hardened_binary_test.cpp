// Does the built program carry the hardening that a binary with a file capability needs?
// The built program carries the hardening that a binary with a file
// capability should: each property read back from the file with readelf.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/process.h"

namespace {

struct HardeningCase {
    const char* name;
    const char* readelfOption;
    const char* mustMatch;  // a regular expression, searched in readelf's output
    bool needsFortify = false;
};

class HardenedBinary : public testing::TestWithParam<HardeningCase> {};

TEST_P(HardenedBinary, CarriesIt) {
    if (!TIMEPROBE_HARDENED) {
        GTEST_SKIP() << "configured with TIMEPROBE_HARDEN=OFF";
    }
    if (GetParam().needsFortify && !TIMEPROBE_FORTIFIED) {
        GTEST_SKIP() << "no fortified calls in a Debug or sanitizer build";
    }
    const test::ProcessResult r =
        test::RunProcess({"readelf", "-W", GetParam().readelfOption, TIMEPROBE_FILE});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(GetParam().mustMatch))) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HardenedBinary,
    testing::Values(
        HardeningCase{"PositionIndependent", "--dynamic", "FLAGS_1\\)\\s+Flags:.*\\bPIE\\b"},
        HardeningCase{"RelroSegment", "--program-headers", "\\bGNU_RELRO\\b"},
        // Full RELRO: every symbol bound at start, so the table can be made read-only.
        HardeningCase{"BindNow", "--dynamic",
                      "\\(FLAGS\\)\\s+BIND_NOW|FLAGS_1\\)\\s+Flags:.*\\bNOW\\b"},
        // The stack segment is present and not executable.
        HardeningCase{"NonExecutableStack", "--program-headers", "GNU_STACK(\\s+\\S+){5}\\s+RW\\s"},
        HardeningCase{"StackProtector", "--dyn-syms", "\\b__stack_chk_fail\\b"},
        HardeningCase{"FortifiedCalls", "--dyn-syms", "\\b__(?!stack_)\\w+_chk\\b", true}),
    test::CaseName());

}  // namespace
