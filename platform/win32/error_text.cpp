#include "platform/error_text.h"

#include <memory>
#include <string_view>

#include "platform/copy_cut.h"
#include "platform/system_headers.h"

namespace platform {
namespace {

struct LocalDeleter {
    void operator()(char* text) const noexcept { LocalFree(text); }
};

}  // namespace

bool CopyErrorText(int number, char* buffer, std::uint32_t bufferSize) {
    char* allocated = nullptr;
    // The system's own text in its default language; the system allocates it.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
        nullptr, static_cast<DWORD>(number), LANG_SYSTEM_DEFAULT,
        reinterpret_cast<char*>(&allocated), 0, nullptr);
    const std::unique_ptr<char, LocalDeleter> text(allocated);
    if (length == 0 || text == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    // As the system gives it, line break included.
    CopyCut(std::string_view(text.get(), length), buffer, bufferSize);
    return true;
}

}  // namespace platform
