// Does the responder's own clock run on through a step of the system clock, as a remote
// server's would, while its default clock follows the step?
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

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

// A clock read at boot under emulation: every reading takes 1 us, and the responder is
// held up 40 ms just before one of them.
std::uint64_t readings = 0;
std::uint64_t heldReading = 0;
NtpTime elapsed = 0;
NtpTime Elapse() {
    elapsed += kSecond / 1'000'000;
    if (++readings == heldReading) {
        elapsed += kSecond / 25;
    }
    return elapsed;
}
NtpTime SlowRealtime() {
    return kLastSecondOfEra0 + Elapse();
}
NtpTime SlowBoottime() {
    return 40 * kSecond + Elapse();
}

TEST(ResponderOwnClock, StartsFromTheClocksAsTheyStandWhereverItIsHeldUp) {
    // The first or the second reading of the first try, or one of a later try.
    for (const std::uint64_t held : {1u, 2u, 3u, 5u, 6u}) {
        readings = 0;
        heldReading = held;
        elapsed = 0;
        const ntp_responder::ResponderClock clock(0, std::nullopt, true,
                                                  {SlowRealtime, SlowBoottime});
        const NtpTime served = clock.ReceiveTime();
        // Within a reading's microsecond of the real-time clock as it stood then.
        const auto behind = static_cast<std::int64_t>(kLastSecondOfEra0 + elapsed - served);
        EXPECT_LE(std::abs(behind), static_cast<std::int64_t>(kSecond / 1'000'000))
            << "held before reading " << held;
    }
}

TEST(ResponderOptions, RefusesItsOwnClockWithAStoppedOne) {
    const char* arguments[] = {"ntp_responder", "--own-clock", "--fixed-time",
                               "2024-01-05T09:03:07Z"};
    EXPECT_THROW(ntp_responder::ParseOptions(4, const_cast<char**>(arguments)),
                 ntp_responder::UsageError);
}

}  // namespace
