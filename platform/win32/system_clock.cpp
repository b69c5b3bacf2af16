#include "platform/system_clock.h"

#include "platform/calendar.h"
#include "platform/last_error.h"
#include "platform/system_headers.h"

namespace platform {
namespace {

class WindowsClock final : public SystemClock {
  public:
    std::uint64_t Read() override {
        FILETIME now{};
        // To the system clock's full resolution, not its 1 to 16 ms tick.
        GetSystemTimePreciseAsFileTime(&now);
        return FileTimeCount(now);
    }

    int Set(std::uint64_t count) override {
        const FILETIME wanted = MakeFileTime(count);
        SYSTEMTIME record{};
        if (!platform::FileTimeToSystemTime(&wanted, &record) || ::SetSystemTime(&record) == 0) {
            return static_cast<int>(GetLastError());
        }
        return 0;
    }

    // Windows has no relative step. Only an elevated administrator may step
    // the clock, and may set it to any time anyway, so the amount is added
    // to a reading of its own and set as an absolute time.
    int Step(std::int64_t units) override {
        return Set(Read() + static_cast<std::uint64_t>(units));
    }
};

}  // namespace

SystemClock& SystemRealTimeClock() {
    static WindowsClock windowsClock;
    return windowsClock;
}

}  // namespace platform
