#pragma once

// Wine runs the Windows test programs here, and it differs from Windows in a
// few places. A test asserts what Windows does; where Wine does otherwise, it
// skips under Wine alone, naming the difference.
#include "platform/system_headers.h"

namespace test {

inline bool UnderWine() {
#if defined(_WIN32)
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// Wine's SystemTimeToFileTime takes 29 February of a common year, which
// Windows refuses with 87.
inline bool WineTakesThisInvalidRecord(const SYSTEMTIME& t) {
    const bool leap = (t.wYear % 4 == 0 && t.wYear % 100 != 0) || t.wYear % 400 == 0;
    return UnderWine() && t.wMonth == 2 && t.wDay == 29 && !leap;
}

inline constexpr const char* kWineTakesFebruary29 =
    "Wine differs from Windows: its SystemTimeToFileTime takes 29 February of a common year";

}  // namespace test
