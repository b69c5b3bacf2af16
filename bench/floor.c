/* The least that timeprobe's job can cost, in C: one SNTP exchange with a
 * numeric address and the same report. The address is parsed into the
 * socket address here (no resolver is called); the request carries a random
 * cookie as its transmit timestamp; one connected UDP socket sends it, poll
 * waits for the reply, and the reply is checked (mode, the cookie echoed, a
 * transmit timestamp) before the four timestamps, the delay, the offset, the
 * stratum and the leap indicator are printed in timeprobe's lines.
 * scripts/bench measures timeprobe's whole process against this one's, so it
 * does nothing more than that job needs: what timeprobe adds on top (giving
 * up its capabilities, the C++ runtime, its layers) counts against it.
 *
 *   floor ADDRESS      (an IPv4 or IPv6 address; the service is port 123)
 */
/* SOCK_CLOEXEC is a GNU extension of the socket interface. */
#define _GNU_SOURCE

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kRequestSize = 48, kReplyRoom = 68, kTimeoutMs = 5000, kPort = 123 };

/* Seconds from 1900-01-01 (NTP's epoch) to 1970-01-01. */
static const uint64_t kNtpEpochOffset = 2208988800u;

static uint64_t ReadStamp(const unsigned char* bytes) {
    uint64_t stamp = 0;
    for (int i = 0; i < 8; ++i) {
        stamp = (stamp << 8) | bytes[i];
    }
    return stamp;
}

static uint64_t NtpNow(void) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t seconds = (uint64_t)now.tv_sec + kNtpEpochOffset;
    const uint64_t fraction = ((uint64_t)now.tv_nsec << 32) / 1000000000u;
    return (seconds << 32) | fraction;
}

/* NTP's 32.32 fixed point; a difference of two stamps of one era is exact. */
static double Seconds(int64_t stamps) {
    return (double)stamps / 4294967296.0;
}

/* The date of a day counted from 1970-01-01 (after H. Hinnant's
 * civil_from_days), worked out here as timeprobe works it out: the C
 * library's gmtime_r reads the time-zone file on its first call, a cost of
 * system calls and pages that timeprobe never pays. */
struct Date {
    int64_t year;
    unsigned month, day;
};

static struct Date DateOfDay(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = (unsigned)(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    struct Date date;
    date.day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    date.month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    date.year = (int64_t)yearOfEra + era * 400 + (date.month <= 2);
    return date;
}

static void PrintDate(const char* label, uint64_t stamp) {
    const int64_t seconds = (int64_t)(stamp >> 32) - (int64_t)kNtpEpochOffset;
    const unsigned milliseconds = (unsigned)(((stamp & 0xFFFFFFFFu) * 1000u) >> 32);
    const int64_t day = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
    const int64_t secondOfDay = seconds - day * 86400;
    const struct Date date = DateOfDay(day);
    printf("%-28s%02u/%02u/%04lld, %02d:%02d:%02d.%03u\n", label, date.day, date.month,
           (long long)date.year, (int)(secondOfDay / 3600), (int)(secondOfDay / 60 % 60),
           (int)(secondOfDay % 60), milliseconds);
}

/* The address, numeric only, as the socket address itself. */
static socklen_t ParseAddress(const char* text, struct sockaddr_storage* address) {
    memset(address, 0, sizeof *address);
    struct sockaddr_in* v4 = (struct sockaddr_in*)address;
    if (inet_pton(AF_INET, text, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(kPort);
        return sizeof *v4;
    }
    struct sockaddr_in6* v6 = (struct sockaddr_in6*)address;
    if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(kPort);
        return sizeof *v6;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: floor ADDRESS\n");
        return 2;
    }
    struct sockaddr_storage address;
    const socklen_t length = ParseAddress(argv[1], &address);
    if (length == 0) {
        fprintf(stderr, "floor: %s is no numeric address\n", argv[1]);
        return 2;
    }
    uint64_t cookie = 0;
    while (cookie == 0) {
        if (getrandom(&cookie, sizeof cookie, 0) != (ssize_t)sizeof cookie) {
            perror("floor: getrandom");
            return 1;
        }
    }
    const int s = socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0 || connect(s, (const struct sockaddr*)&address, length) != 0) {
        perror("floor: socket");
        return 1;
    }

    /* Leap 0, version 3, mode 3 (client); the cookie as the transmit timestamp. */
    unsigned char request[kRequestSize] = {(0 << 6) | (3 << 3) | 3};
    for (int i = 0; i < 8; ++i) {
        request[40 + i] = (unsigned char)(cookie >> (56 - 8 * i));
    }
    const uint64_t t1 = NtpNow();
    if (send(s, request, sizeof request, MSG_NOSIGNAL) != (ssize_t)sizeof request) {
        perror("floor: send");
        return 1;
    }
    struct pollfd entry = {s, POLLIN, 0};
    if (poll(&entry, 1, kTimeoutMs) != 1) {
        printf("floor: no reply\n");
        return 1;
    }
    const uint64_t t4 = NtpNow();
    unsigned char reply[kReplyRoom];
    const ssize_t received = recv(s, reply, sizeof reply, 0);
    close(s);
    if (received < kRequestSize || (reply[0] & 7) != 4 || ReadStamp(reply + 24) != cookie ||
        ReadStamp(reply + 40) == 0) {
        printf("floor: not the answer to our request\n");
        return 1;
    }
    const uint64_t t2 = ReadStamp(reply + 32), t3 = ReadStamp(reply + 40);

    /* delay = (T4 - T1) - (T3 - T2), offset = ((T2 - T1) + (T3 - T4)) / 2 */
    const double delay = Seconds((int64_t)(t4 - t1)) - Seconds((int64_t)(t3 - t2));
    const double offset = (Seconds((int64_t)(t2 - t1)) + Seconds((int64_t)(t3 - t4))) / 2;
    printf("Time was successfully retrieved from NTP server\n");
    printf("                            DD/MM/YYYY  HH:MM:SS.MS\n");
    PrintDate("Client Originate Date was", t1);
    PrintDate("Server Receive Date was", t2);
    PrintDate("Server Transmit Date was", t3);
    PrintDate("Client Destination Date was", t4);
    printf("Round trip delay was %f seconds\n", delay);
    printf("Local clock offset was %f seconds\n", offset);
    printf("Response Stratum: %d\n", reply[1]);
    printf("Response Leap Indicator: %d\n", reply[0] >> 6);
    return 0;
}
