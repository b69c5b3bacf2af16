#include "app/command_line_info.h"

#include <string_view>

void CMyCommandLineInfo::ParseParam(const char* param, bool isOption, bool isLast) {
    // /s and /S, and nothing longer: /sync is not the option.
    const std::string_view text(param);
    if (isOption && (text == "s" || text == "S")) {
        syncRequested = true;
    }
    CCommandLineInfo::ParseParam(param, isOption, isLast);
}
