// What the running program holds while it waits for a reply, read from its
// /proc/PID/status by a shell beside it. Run as root in a private user
// namespace, where root holds every capability (over that namespace alone).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/private_network.h"
#include "tests/support/process.h"

namespace {

constexpr std::uint64_t kClockBit = std::uint64_t{1} << 25;  // CAP_SYS_TIME

// Starts the command after "--", reads its capability sets a second into the
// responder's three-second hold, and waits for its end.
const char* const kReadStatusWhileHeld =
    "\"$0\" \"$@\" & pid=$!; sleep 1;"
    "grep -E '^(Cap(Inh|Prm|Eff|Amb)|NoNewPrivs):' /proc/$pid/status >&2; wait $pid";

std::map<std::string, std::uint64_t> CapabilitySets(const std::string& status) {
    std::map<std::string, std::uint64_t> sets;
    const std::regex line("(Cap[A-Za-z]+|NoNewPrivs):\\s*([0-9a-f]+)");
    for (auto it = std::sregex_iterator(status.begin(), status.end(), line);
         it != std::sregex_iterator(); ++it) {
        sets[(*it)[1].str()] = std::stoull((*it)[2].str(), nullptr, 16);
    }
    return sets;
}

struct PrivilegeCase {
    const char* name;
    std::vector<std::string> command;  // timeprobe's path is put first, or after a launcher
    std::uint64_t permitted;
};

class LeastPrivilege : public testing::TestWithParam<PrivilegeCase> {
  protected:
    void SetUp() override { SKIP_WITHOUT_PRIVATE_NETWORK(); }
};

TEST_P(LeastPrivilege, OnlyTheClockRightIsKeptAndOnlyForTheStep) {
    std::vector<std::string> command = {"sh", "-c", kReadStatusWhileHeld};
    command.insert(command.end(), GetParam().command.begin(), GetParam().command.end());
    const test::ProcessResult r =
        test::RunInPrivateNetwork({NTP_RESPONDER_BINARY, "--hold-ms", "3000"}, command);
    EXPECT_TRUE(r.out.starts_with("Time was successfully retrieved from NTP server\n")) << r.out;

    const auto sets = CapabilitySets(r.err);
    ASSERT_EQ(sets.size(), 5u) << r.err;
    EXPECT_EQ(sets.at("CapPrm"), GetParam().permitted) << r.err;
    EXPECT_EQ(sets.at("CapEff"), 0u) << r.err;  // enabled only around the change
    EXPECT_EQ(sets.at("CapInh"), 0u) << r.err;
    EXPECT_EQ(sets.at("CapAmb"), 0u) << r.err;
    // No exec could gain more than is left here, not even root's.
    EXPECT_EQ(sets.at("NoNewPrivs"), 1u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeastPrivilege,
    testing::Values(PrivilegeCase{"WithoutSync", {TIMEPROBE_BINARY, "127.0.0.1"}, 0},
                    PrivilegeCase{"WithSync", {TIMEPROBE_BINARY, "127.0.0.1", "/s"}, kClockBit},
                    // Root without the clock right keeps nothing, /s or not.
                    PrivilegeCase{"WithSyncButNoClockRight",
                                  {"setpriv", "--bounding-set", "-sys_time", "--", TIMEPROBE_BINARY,
                                   "127.0.0.1", "/s"},
                                  0}),
    test::CaseName());

}  // namespace
