// Feeds: any datagram, up to 100 bytes, as the reply of a loopback responder
// of the target's own to a whole Query, with the cookie of the request echoed
// into it or not, and the clock at any reading. Checks the request (48 bytes,
// 0x1B, zeros, a cookie that is not zero); that the query fails with the
// number of the first rule the reply breaks (too long 10040, empty 1226,
// anything else not our answer 13); and that a reply taken fills the leap
// indicator, the stratum, T2 and T3 from its bytes, T1 and T4 from the
// clock's two readings (any distance apart), and the delay and the offset from the counts of the
// era rule (era_count.h).
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "fuzz/calendar_oracle.h"
#include "fuzz/era_count.h"
#include "fuzz/fuzz_input.h"
#include "platform/system_clock.h"
#include "sntp/ntp_query_client.h"
#include "socket/socket_exception.h"

namespace {

using fuzz::Check;

CNtpTimestamp TimestampAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        value = value << 8 | bytes[at + i];
    }
    return CNtpTimestamp(value);
}

// A UDP socket on 127.0.0.1 that answers one request with the reply it is
// given, echoing the request's transmit timestamp into it when asked.
class Responder {
  public:
    Responder() : descriptor(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in here{};
        here.sin_family = AF_INET;
        here.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof here;
        Check(descriptor >= 0 && bind(descriptor, reinterpret_cast<sockaddr*>(&here), length) == 0);
        Check(getsockname(descriptor, reinterpret_cast<sockaddr*>(&here), &length) == 0);
        port = ntohs(here.sin_port);
    }
    ~Responder() { close(descriptor); }
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // The request it was sent.
    std::vector<std::uint8_t> Answer(std::vector<std::uint8_t> reply, bool echo) const {
        pollfd entry{descriptor, POLLIN, 0};
        Check(poll(&entry, 1, 5000) == 1);
        std::array<std::uint8_t, 128> request{};
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t received = recvfrom(descriptor, request.data(), request.size(), 0,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
        Check(received >= 0);
        if (echo && reply.size() >= 32 && received >= 48) {
            std::memcpy(reply.data() + 24, request.data() + 40, 8);
        }
        Check(sendto(descriptor, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                     fromLength) == static_cast<ssize_t>(reply.size()));
        return {request.begin(), request.begin() + received};
    }

    std::uint16_t port = 0;

  private:
    int descriptor;
};

// The number that the first rule the reply breaks fails the query with; 0 for our answer.
int Refusal(const std::vector<std::uint8_t>& reply, CNtpTimestamp cookie) {
    if (reply.size() > 68) {
        return WSAEMSGSIZE;
    }
    if (reply.empty()) {
        return ERROR_GRACEFUL_DISCONNECT;
    }
    if (reply.size() < 48 || (reply[0] & 7) != 4 || TimestampAt(reply, 24) != cookie ||
        TimestampAt(reply, 40) == CNtpTimestamp()) {
        return ERROR_INVALID_DATA;
    }
    return 0;
}

double SecondsBetween(const CNtpTimestamp& earlier, const CNtpTimestamp& later) {
    const auto units = static_cast<std::int64_t>(fuzz::EraCount(later) - fuzz::EraCount(earlier));
    return static_cast<double>(units) / 1e7;
}

// The system clock in use, moving on by `step` at each reading.
class SteppingClock final : public platform::SystemClock {
  public:
    SteppingClock(std::uint64_t start, std::uint64_t by)
        : next(start), step(by), replacement(*this) {}

    std::uint64_t Read() override {
        const std::uint64_t reading = next;
        next += step;
        return reading;
    }
    int Set(std::uint64_t) override { return ERROR_PRIVILEGE_NOT_HELD; }
    int Step(std::int64_t) override { return ERROR_PRIVILEGE_NOT_HELD; }

  private:
    std::uint64_t next;
    std::uint64_t step;
    platform::ClockReplacement replacement;
};

// A reading as Now gives it: the calendar's, which the timestamp target checks.
CNtpTimestamp TimestampOf(std::uint64_t count) {
    return CNtpTimestamp::FromSystemTime(fuzz::CalendarOf(count));
}

const Responder* responder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const Responder theResponder;
    responder = &theResponder;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input({data, size});
    const std::uint8_t shape = input.Byte();
    // Both readings below the end of the calendar, where the clock reads as a time.
    constexpr std::uint64_t kCalendarEnd = 9'223'149'888'000'000'000ULL;
    const std::uint64_t start = input.Number(8) % kCalendarEnd;
    const std::uint64_t step = input.Number(5) % (kCalendarEnd - start);
    const SteppingClock clock(start, step);
    const std::span<const std::uint8_t> rest = input.Rest();
    const std::span<const std::uint8_t> kept = rest.first(std::min<std::size_t>(rest.size(), 100));
    std::vector<std::uint8_t> reply(kept.begin(), kept.end());
    // Most bytes break a rule at once; these shapes let the fuzzer past them.
    if ((shape & 1) != 0 && reply.size() < 48) {
        reply.resize(48);
    }
    if ((shape & 2) != 0 && !reply.empty()) {
        reply[0] = static_cast<std::uint8_t>((reply[0] & ~7) | 4);
    }

    std::vector<std::uint8_t> request;
    std::thread server([&] { request = responder->Answer(reply, (shape & 4) != 0); });
    CNtpQueryClient client;
    NtpQueryResult result;
    int error = 0;
    try {
        client.Query("127.0.0.1", result, responder->port);
    } catch (const CWSocketException& failure) {
        error = failure.errorCode;
    }
    server.join();

    Check(request.size() == 48 && request[0] == 0x1B);
    for (std::size_t i = 1; i < 40; ++i) {
        Check(request[i] == 0);
    }
    const CNtpTimestamp cookie = TimestampAt(request, 40);
    Check(cookie != CNtpTimestamp());
    std::vector<std::uint8_t> answered = reply;
    if ((shape & 4) != 0 && answered.size() >= 32) {
        std::memcpy(answered.data() + 24, request.data() + 40, 8);
    }
    Check(error == Refusal(answered, cookie));
    if (error != 0) {
        return 0;
    }
    Check(result.leapIndicator == answered[0] >> 6);
    Check(result.stratum == answered[1]);
    Check(result.originateTime == TimestampOf(start));
    Check(result.destinationTime == TimestampOf(start + step));
    Check(result.receiveTime == TimestampAt(answered, 32));
    Check(result.transmitTime == TimestampAt(answered, 40));
    const double t2MinusT1 = SecondsBetween(result.originateTime, result.receiveTime);
    const double t3MinusT4 = SecondsBetween(result.destinationTime, result.transmitTime);
    Check(result.roundTripDelay == SecondsBetween(result.originateTime, result.destinationTime) -
                                       SecondsBetween(result.receiveTime, result.transmitTime));
    Check(result.clockOffset == (t2MinusT1 + t3MinusT4) * 0.5);
    return 0;
}
