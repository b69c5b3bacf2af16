// Does the responder's own clock run on through a step of the system clock, as a remote
// server's would, while its default clock follows the step?
#include <gtest/gtest.h>

#include <cstdint>

#include "ntp_responder/options.h"
#include "ntp_responder/responder_clock.h"
#include "tests/support/case_name.h"

namespace {

using ntp_responder::NtpTime;

constexpr NtpTime kSecond = NtpTime{1} << 32;
// A second before era 0 ends (2036-02-07T06:28:15Z): every case wraps into era 1.
constexpr NtpTime kLastSecondOfEra0 = NtpTime{0xFFFF'FFFF} << 32;

// The two clocks as each case sets them.
NtpTime realtime = 0;
NtpTime boottime = 0;
NtpTime Realtime() {
    return realtime;
}
NtpTime Boottime() {
    return boottime;
}

struct StepCase {
    const char* name;
    bool ownClock;
    std::int64_t stepSeconds;    // of the system clock, while 3 s pass
    std::int64_t servedSeconds;  // how far the served time moves meanwhile
};

class ResponderClockStep : public testing::TestWithParam<StepCase> {};

TEST_P(ResponderClockStep, MovesTheServedTimeBy) {
    const StepCase& c = GetParam();
    realtime = kLastSecondOfEra0;
    boottime = 40 * kSecond;
    const std::int64_t offset = -5 * static_cast<std::int64_t>(kSecond) / 2;  // -2.5 s
    const ntp_responder::ResponderClock clock(offset, std::nullopt, c.ownClock,
                                              {Realtime, Boottime});
    const NtpTime first = clock.ReceiveTime();
    EXPECT_EQ(first, kLastSecondOfEra0 - 5 * kSecond / 2);

    realtime += 3 * kSecond + static_cast<NtpTime>(c.stepSeconds) * kSecond;
    boottime += 3 * kSecond;
    EXPECT_EQ(clock.ReceiveTime() - first, static_cast<NtpTime>(c.servedSeconds) * kSecond);
    EXPECT_EQ(clock.TransmitTime(0, 0) - first, static_cast<NtpTime>(c.servedSeconds) * kSecond);
}

INSTANTIATE_TEST_SUITE_P(Clock, ResponderClockStep,
                         testing::Values(StepCase{"TheSystemClockFollowsAStepAhead", false, 7, 10},
                                         StepCase{"TheSystemClockFollowsAStepBack", false, -7, -4},
                                         StepCase{"ItsOwnRunsOnThroughAStepAhead", true, 7, 3},
                                         StepCase{"ItsOwnRunsOnThroughAStepBack", true, -7, 3}),
                         test::CaseName());

TEST(ResponderOptions, RefusesItsOwnClockWithAStoppedOne) {
    const char* arguments[] = {"ntp_responder", "--own-clock", "--fixed-time",
                               "2024-01-05T09:03:07Z"};
    EXPECT_THROW(ntp_responder::ParseOptions(4, const_cast<char**>(arguments)),
                 ntp_responder::UsageError);
}

}  // namespace
