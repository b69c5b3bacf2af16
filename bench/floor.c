/* The least a one-shot SNTP query can be: resolve the host, open a connected
 * UDP socket, send one 48-byte request, wait for the reply with poll, read it
 * and print one line. timeprobe's whole-process cost is measured against this
 * program's, so it does nothing more than the exchange itself needs.
 *
 *   floor [host]      (default 127.0.0.1; the service is port 123)
 */
/* SOCK_CLOEXEC is a GNU extension of the socket interface. */
#define _GNU_SOURCE

#include <netdb.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kRequestSize = 48, kReplyRoom = 68, kTimeoutMs = 5000 };

/* Seconds from 1900-01-01 (NTP's epoch) to 1970-01-01. */
static const uint64_t kNtpEpochOffset = 2208988800u;

/* The request: leap 0, version 3, mode 3 (client), and the current time as
 * its transmit timestamp, which a server echoes as its originate timestamp. */
static void BuildRequest(unsigned char request[kRequestSize]) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const uint64_t seconds = (uint64_t)now.tv_sec + kNtpEpochOffset;
    const uint64_t fraction = ((uint64_t)now.tv_nsec << 32) / 1000000000u;
    const uint64_t stamp = (seconds << 32) | (fraction & 0xFFFFFFFFu);
    memset(request, 0, kRequestSize);
    request[0] = (0 << 6) | (3 << 3) | 3;
    for (int i = 0; i < 8; ++i) {
        request[40 + i] = (unsigned char)(stamp >> (56 - 8 * i));
    }
}

int main(int argc, char** argv) {
    const char* host = argc > 1 ? argv[1] : "127.0.0.1";
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo* list = NULL;
    const int resolved = getaddrinfo(host, "123", &hints, &list);
    if (resolved != 0) {
        printf("floor: %s: %s\n", host, gai_strerror(resolved));
        return 1;
    }
    const int s = socket(list->ai_family, list->ai_socktype | SOCK_CLOEXEC, list->ai_protocol);
    if (s < 0 || connect(s, list->ai_addr, list->ai_addrlen) != 0) {
        perror("floor: socket");
        freeaddrinfo(list);
        return 1;
    }
    freeaddrinfo(list);

    unsigned char request[kRequestSize];
    BuildRequest(request);
    if (send(s, request, sizeof request, MSG_NOSIGNAL) != (ssize_t)sizeof request) {
        perror("floor: send");
        close(s);
        return 1;
    }
    struct pollfd entry = {s, POLLIN, 0};
    if (poll(&entry, 1, kTimeoutMs) != 1) {
        printf("floor: no reply\n");
        close(s);
        return 1;
    }
    unsigned char reply[kReplyRoom];
    const ssize_t received = recv(s, reply, sizeof reply, 0);
    close(s);
    if (received < 0) {
        perror("floor: recv");
        return 1;
    }
    printf("floor: %zd-byte reply, stratum %u\n", received, received > 1 ? reply[1] : 0u);
    return 0;
}
