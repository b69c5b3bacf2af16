#include "tests/support/fake_clock.h"

#include <chrono>

namespace test {

FakeClock::FakeClock() : replacement(*this) {}

std::uint64_t FakeClock::Read() {
    ++reads;
    if (reading) {
        return *reading;
    }
    using Units = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    const auto now = std::chrono::floor<Units>(std::chrono::system_clock::now().time_since_epoch());
    return CountAt(0, now.count());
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
