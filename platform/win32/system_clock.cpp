#include "platform/system_clock.h"

#include "platform/system_headers.h"
#include "platform/system_time.h"

namespace platform {
namespace {

class WindowsClock final : public SystemClock {
  public:
    ClockTime Read() override {
        FILETIME now{};
        // To the system clock's full resolution, not its 1 to 16 ms tick.
        GetSystemTimePreciseAsFileTime(&now);
        return ClockTimeOf(FileTimeCount(now));
    }

    int Set(ClockTime time) override {
        const FILETIME wanted = MakeFileTime(FileTimeCountOf(time));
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
