#pragma once

#include <cstdint>
#include <string>

#include "sntp/ntp_query_result.h"

// The SNTP client: one request and one reply over UDP for each Query.
class CNtpQueryClient {
  public:
    CNtpQueryClient() = default;
    CNtpQueryClient(const CNtpQueryClient&) = delete;
    CNtpQueryClient& operator=(const CNtpQueryClient&) = delete;

    // Asks the server `host` (a name or a numeric address) on UDP `port` for
    // the time and fills `result`. Every failure is a thrown
    // CWSocketException; the result is then incomplete.
    void Query(const char* host, NtpQueryResult& result, std::uint32_t port);

    std::uint32_t timeoutMs = 5000;  // how long Query waits for the reply
    std::string bindAddress;         // local address for the query's socket; empty: none
};
