#include "platform/system_clock.h"

#include "platform/system_headers.h"
#include "platform/system_time.h"

namespace platform {
namespace {

constexpr std::int64_t kUnitsPerSecond = 10'000'000;
constexpr std::int64_t kUnitsFrom1601To1970 = 116'444'736'000'000'000;

class WindowsClock final : public SystemClock {
  public:
    ClockTime Read() override {
        FILETIME now{};
        // To the system clock's full resolution, not its 1 to 16 ms tick.
        GetSystemTimePreciseAsFileTime(&now);
        const auto units = static_cast<std::int64_t>(FileTimeCount(now)) - kUnitsFrom1601To1970;
        std::int64_t seconds = units / kUnitsPerSecond;
        std::int64_t rest = units % kUnitsPerSecond;
        if (rest < 0) {
            rest += kUnitsPerSecond;
            --seconds;
        }
        return {seconds, rest * 100};
    }

    int Set(ClockTime time) override {
        const std::int64_t units = time.seconds * kUnitsPerSecond + time.nanoseconds / 100;
        const FILETIME wanted =
            MakeFileTime(static_cast<std::uint64_t>(units + kUnitsFrom1601To1970));
        SYSTEMTIME record{};
        if (FileTimeToSystemTime(&wanted, &record) == 0 || ::SetSystemTime(&record) == 0) {
            return static_cast<int>(GetLastError());
        }
        return 0;
    }
};

}  // namespace

SystemClock& SystemRealTimeClock() {
    static WindowsClock windowsClock;
    return windowsClock;
}

}  // namespace platform
