#pragma once

#include <utility>

#include "socket/socket_exception.h"

namespace test {

// The error code that `operation` throws, or 0 when it returns.
int ErrorOf(auto&& operation) {
    try {
        std::forward<decltype(operation)>(operation)();
        return 0;
    } catch (const CWSocketException& e) {
        return e.errorCode;
    }
}

}  // namespace test
