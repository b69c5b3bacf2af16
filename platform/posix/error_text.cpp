/*
 * Copies the table's text for a number, or an empty string when it has none, so the buffer is
 * terminated either way.
 */
#include "platform/error_text.h"

#include "platform/copy_cut.h"
#include "platform/posix/error_table.h"

namespace platform {

bool CopyErrorText(int number, char* buffer, std::uint32_t bufferSize) {
    const char* text = ErrorText(number);
    CopyCut(text != nullptr ? text : "", buffer, bufferSize);
    return text != nullptr;
}

}  // namespace platform
