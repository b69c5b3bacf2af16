// Feeds: any result record, every bit of its fields, into the report.
// Checks that the report is its ten lines, each in its format: the four
// dates those of the calendar computed again for each timestamp's era
// (calendar_oracle.h), the delay and the offset with six decimals, the
// stratum and the leap indicator as given.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/report.h"
#include "fuzz/calendar_oracle.h"
#include "fuzz/era_count.h"
#include "fuzz/fuzz_input.h"

namespace {

using fuzz::Check;

// What PrintReport writes, caught from standard output.
std::string Report(const NtpQueryResult& result) {
    char* text = nullptr;
    std::size_t length = 0;
    FILE* caught = open_memstream(&text, &length);
    Check(caught != nullptr);
    FILE* const console = stdout;
    stdout = caught;  // glibc lets stdout be assigned
    PrintReport(result);
    stdout = console;
    std::fclose(caught);
    std::string report(text, length);
    std::free(text);
    return report;
}

std::string Printed(const char* format, auto... values) {
    char line[512];
    const int length = std::snprintf(line, sizeof line, format, values...);
    Check(length > 0 && static_cast<std::size_t>(length) < sizeof line);
    return line;
}

std::string DateLine(const char* label, const CNtpTimestamp& t) {
    const SYSTEMTIME d = fuzz::CalendarOf(fuzz::EraCount(t));
    return std::string(label) + Printed("%02u/%02u/%04u, %02u:%02u:%02u.%03u\n", unsigned{d.wDay},
                                        unsigned{d.wMonth}, unsigned{d.wYear}, unsigned{d.wHour},
                                        unsigned{d.wMinute}, unsigned{d.wSecond},
                                        unsigned{d.wMilliseconds});
}

double DoubleOf(std::uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input({data, size});
    NtpQueryResult result;
    result.leapIndicator = static_cast<std::int32_t>(input.Number(4));
    result.stratum = static_cast<std::int32_t>(input.Number(4));
    result.originateTime = CNtpTimestamp(input.Number(8));
    result.receiveTime = CNtpTimestamp(input.Number(8));
    result.transmitTime = CNtpTimestamp(input.Number(8));
    result.destinationTime = CNtpTimestamp(input.Number(8));
    result.roundTripDelay = DoubleOf(input.Number(8));
    result.clockOffset = DoubleOf(input.Number(8));

    const std::string expected =
        "Time was successfully retrieved from NTP server\n"
        "                            DD/MM/YYYY  HH:MM:SS.MS\n" +
        DateLine("Client Originate Date was   ", result.originateTime) +
        DateLine("Server Receive Date was     ", result.receiveTime) +
        DateLine("Server Transmit Date was    ", result.transmitTime) +
        DateLine("Client Destination Date was ", result.destinationTime) +
        Printed("Round trip delay was %f seconds\n", result.roundTripDelay) +
        Printed("Local clock offset was %f seconds\n", result.clockOffset) +
        Printed("Response Stratum: %d\n", result.stratum) +
        Printed("Response Leap Indicator: %d\n", result.leapIndicator);
    Check(Report(result) == expected);
    return 0;
}
