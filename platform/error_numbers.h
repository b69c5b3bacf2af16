#pragma once

// The numbers that the program itself passes or tests for. They are the
// Windows and Winsock values, because every error the program reports belongs
// to that one numbering (see error_table.h).
inline constexpr int ERROR_SUCCESS = 0;
inline constexpr int ERROR_INVALID_DATA = 13;
inline constexpr int ERROR_INVALID_PARAMETER = 87;
inline constexpr int ERROR_GRACEFUL_DISCONNECT = 1226;
inline constexpr int ERROR_NOT_ALL_ASSIGNED = 1300;
inline constexpr int ERROR_NO_SUCH_PRIVILEGE = 1313;
inline constexpr int ERROR_PRIVILEGE_NOT_HELD = 1314;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
