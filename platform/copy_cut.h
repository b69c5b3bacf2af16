#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

// `text` into `buffer`, as much as fits before the terminating zero, which is
// always written; `bufferSize` is at least one.
inline void CopyCut(std::string_view text, char* buffer, std::uint32_t bufferSize) {
    const std::size_t length = std::min<std::size_t>(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace platform
