/*
 * Answers each read with a fixed count or the real time, can stall one chosen read, and records
 * sets and steps without applying them, so they leave later readings alone.
 */
#include "tests/support/fake_clock.h"

#include <chrono>
#include <thread>

namespace test {

FakeClock::FakeClock() : replacement(*this) {}

std::uint64_t FakeClock::Read() {
    // Counted before the comparison, so a hold with reading 1 catches the first call.
    ++reads;
    const bool held = hold && hold->reading == reads;
    if (held && hold->when == Hold::Before) {
        std::this_thread::sleep_for(hold->length);
    }
    std::uint64_t count = 0;
    if (reading) {
        count = *reading;
    } else {
        using Units = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
        const auto now =
            std::chrono::floor<Units>(std::chrono::system_clock::now().time_since_epoch());
        // For example, 15,000,000 units (1.5 s after 1970 began) give 116,444,736,015,000,000.
        count = CountAt(0, now.count());
    }
    if (held && hold->when == Hold::After) {
        std::this_thread::sleep_for(hold->length);
    }
    return count;
}

int FakeClock::Set(std::uint64_t count) {
    sets.push_back(count);
    return setError;
}

int FakeClock::Step(std::int64_t units) {
    steps.push_back(units);
    return setError;
}

}  // namespace test
