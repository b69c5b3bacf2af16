// Linked into every test program: the socket layer is started before any
// test runs, as the program's own start-up does before its query (Winsock
// refuses every call until then; Linux has nothing to start).
#include <cstdio>
#include <cstdlib>

#include "platform/app_framework.h"
#include "platform/last_error.h"

namespace {

[[maybe_unused]] const bool socketsStarted = [] {
    if (!AfxSocketInit()) {
        std::fprintf(stderr, "cannot start the socket layer: %u\n",
                     static_cast<unsigned>(platform::GetLastError()));
        std::abort();
    }
    return true;
}();

}  // namespace
