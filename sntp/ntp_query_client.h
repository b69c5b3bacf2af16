#pragma once

#include <cstdint>
#include <string>

#include "platform/process_token.h"
#include "platform/system_time.h"
#include "sntp/ntp_query_result.h"

// The SNTP client: one request and one reply over UDP for each Query, and
// setting the system clock with the clock privilege enabled only around the
// change.
class CNtpQueryClient {
  public:
    CNtpQueryClient() = default;
    // Gives back a privilege that is still enabled.
    ~CNtpQueryClient();
    CNtpQueryClient(const CNtpQueryClient&) = delete;
    CNtpQueryClient& operator=(const CNtpQueryClient&) = delete;

    // Asks the server `host` (a name or a numeric address) on UDP `port` for
    // the time and fills `result`. Every failure is a thrown
    // CWSocketException; the result is then incomplete.
    void Query(const char* host, NtpQueryResult& result, std::uint32_t port);

    // Enables the clock privilege and keeps the process token until
    // ReleaseClockPrivilege. An account that does not hold the privilege at
    // all still gets true here; setting the clock is what then fails. On false
    // no token is held and the reason is in the last error.
    bool AcquireClockPrivilege();
    // Takes the privilege out of the enabled state again and closes the
    // token, whether or not that succeeded; returns whether it did. Without a
    // token (nothing acquired, or released already) there is nothing to
    // release: false. The privilege stays held (least_privilege.h).
    bool ReleaseClockPrivilege();
    // Sets the system clock to `systemTime` (UTC), with the privilege enabled
    // just for the change when `enablePrivilege` is true. On false the last
    // error says why the clock was not set.
    bool ApplySystemTime(const SYSTEMTIME& systemTime, bool enablePrivilege);
    // Moves the system clock by `to` minus `from` (UTC records) from wherever
    // it stands at the change (platform::StepSystemTime), with the privilege
    // and the last error as ApplySystemTime has them.
    bool StepSystemTime(const SYSTEMTIME& from, const SYSTEMTIME& to, bool enablePrivilege);

    std::uint32_t timeoutMs = 5000;  // how long Query waits for the reply
    std::string bindAddress;         // local address for the query's socket; empty: none

  private:
    // `change` of the clock, with the privilege enabled just for it when
    // `enablePrivilege`; on false the last error is the change's own.
    template <typename Change>
    bool ChangeClock(bool enablePrivilege, Change change);
    void CloseToken();

    // Not null exactly while the privilege is enabled.
    HANDLE tokenHandle = nullptr;
    // The record that enables the privilege and, with only the enabled bit
    // cleared, releases it again.
    TOKEN_PRIVILEGES tokenPrivileges{};
};
