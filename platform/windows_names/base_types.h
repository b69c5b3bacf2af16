#pragma once

// The types and numbers of <windows.h> that the program names, for systems
// without it: the calendar and count records of the time calls and the
// records of the process token. The calls themselves are platform::'s own
// (last_error.h, calendar.h, process_token.h), so that no call of the
// portable code can reach the system past platform::.
#include <cstdint>

using HANDLE = void*;

// The time-out value that means "wait without limit" where an operation says so.
inline constexpr std::uint32_t INFINITE = 0xFFFFFFFFu;

// A calendar time in UTC, to the millisecond.
struct SYSTEMTIME {
    std::uint16_t wYear;
    std::uint16_t wMonth;      // 1 to 12
    std::uint16_t wDayOfWeek;  // 0 (Sunday) to 6; ignored when converting to a FILETIME
    std::uint16_t wDay;
    std::uint16_t wHour;
    std::uint16_t wMinute;
    std::uint16_t wSecond;
    std::uint16_t wMilliseconds;
};

// 100-nanosecond intervals since 1601-01-01 00:00:00 UTC, in two halves.
struct FILETIME {
    std::uint32_t dwLowDateTime;
    std::uint32_t dwHighDateTime;
};

// A privilege's identifier on this system: on Linux the capability's number
// in LowPart.
struct LUID {
    std::uint32_t LowPart;
    std::int32_t HighPart;
};

struct LUID_AND_ATTRIBUTES {
    LUID Luid;
    std::uint32_t Attributes;
};

// Room for one privilege, which is all that setting the clock needs.
struct TOKEN_PRIVILEGES {
    std::uint32_t PrivilegeCount;
    LUID_AND_ATTRIBUTES Privileges[1];
};

inline constexpr std::uint32_t SE_PRIVILEGE_ENABLED = 0x2;
inline constexpr const char* SE_SYSTEMTIME_NAME = "SeSystemtimePrivilege";
