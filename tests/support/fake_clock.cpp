#include "tests/support/fake_clock.h"

#include <chrono>

namespace test {

FakeClock::FakeClock() : replacement(*this) {}

platform::ClockTime FakeClock::Read() {
    ++reads;
    if (reading) {
        return *reading;
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    return {seconds.count(), std::chrono::nanoseconds(now - seconds).count()};
}

int FakeClock::Set(platform::ClockTime time) {
    sets.push_back(time);
    return setError;
}

}  // namespace test
