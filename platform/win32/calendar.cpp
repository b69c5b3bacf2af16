/*
 * Hands both conversions to Windows' calls of the same names, where `::` selects the system's
 * function.
 */
#include "platform/calendar.h"

namespace platform {

bool SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime) {
    return ::SystemTimeToFileTime(systemTime, fileTime) != 0;
}

bool FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime) {
    return ::FileTimeToSystemTime(fileTime, systemTime) != 0;
}

}  // namespace platform
