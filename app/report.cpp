/*
 * Formats the program's output lines with printf: usage text, failure lines and the report of a
 * finished query. The report is a heading, four dates that share one helper, then delay, offset,
 * stratum and leap indicator as they stand in the result. Write errors are not checked here; they
 * surface when the caller flushes standard output.
 */
#include "app/report.h"

#include <cstdio>

namespace {

// Each label is padded to 28 characters, so that the dates stand under "DD".
void PrintDateLine(const char* format, const CNtpTimestamp& timestamp) {
    const SYSTEMTIME t = timestamp.ToSystemTime();
    // The argument order must match the seven conversions in every format passed in, day before
    // month; 7 milliseconds print as 007.
    std::printf(format, t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

}  // namespace

void PrintUsage() {
    std::printf("timeprobe host [/s]\n");
    std::printf("where host is the NTP server address and\n");
    std::printf("/s means synchronize the time instead of just displaying the retrieved values\n");
}

void PrintSocketStartupFailure(std::uint32_t errorNumber) {
    std::printf("Failed to initialize Winsock, Error:%u\n", errorNumber);
}

void PrintPrivilegeFailure(std::uint32_t errorNumber) {
    std::printf("Failed to give up privileges, Error:%u\n", errorNumber);
}

void PrintReport(const NtpQueryResult& result) {
    std::printf("Time was successfully retrieved from NTP server\n");
    std::printf("                            DD/MM/YYYY  HH:MM:SS.MS\n");
    PrintDateLine("Client Originate Date was   %02d/%02d/%04d, %02d:%02d:%02d.%03d\n",
                  result.originateTime);
    PrintDateLine("Server Receive Date was     %02d/%02d/%04d, %02d:%02d:%02d.%03d\n",
                  result.receiveTime);
    PrintDateLine("Server Transmit Date was    %02d/%02d/%04d, %02d:%02d:%02d.%03d\n",
                  result.transmitTime);
    PrintDateLine("Client Destination Date was %02d/%02d/%04d, %02d:%02d:%02d.%03d\n",
                  result.destinationTime);
    std::printf("Round trip delay was %f seconds\n", result.roundTripDelay);
    // A positive offset means the local clock is behind: the clock step adds this value to the
    // current time.
    std::printf("Local clock offset was %f seconds\n", result.clockOffset);
    std::printf("Response Stratum: %d\n", result.stratum);
    std::printf("Response Leap Indicator: %d\n", result.leapIndicator);
}

void PrintQueryFailure(int errorCode) {
    std::printf("Failed to retrieve time from NTP server, Error:%d\n", errorCode);
}
