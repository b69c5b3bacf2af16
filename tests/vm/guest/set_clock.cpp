// Sets CLOCK_REALTIME to the Unix time given in whole seconds. The Arm
// guests' way past 2038-01-19: Debian 12's armhf tools have a 32-bit time_t,
// and a 32-bit kernel takes no time past then from its RTC at boot. Built
// like the program (a 64-bit time_t on armhf too), so it sets what the
// program will read.
#include <time.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
    long long seconds = 0;
    const std::string_view text = argc == 2 ? argv[1] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || seconds < 0) {
        std::fputs("usage: set-clock UNIX-SECONDS\n", stderr);
        return 2;
    }
    timespec to{};
    to.tv_sec = static_cast<time_t>(seconds);
    if (to.tv_sec != seconds || clock_settime(CLOCK_REALTIME, &to) != 0) {
        std::fprintf(stderr, "set-clock: %s\n", std::strerror(to.tv_sec != seconds ? EOVERFLOW : errno));
        return 1;
    }
    return 0;
}
