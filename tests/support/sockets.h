#pragma once

// What the socket tests share beside the loopback peers: the thrown code of
// an operation, and the two loopback families as a table of cases.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <ostream>
#include <utility>

#include "socket/socket_exception.h"
#include "tests/support/error_of.h"
#include "tests/support/loopback.h"

namespace test {

// The two loopback families, for tables of cases.
struct FamilyCase {
    const char* name;
    int family;
    const char* loopback;  // its numeric text

    // By name: gtest would otherwise print the padding bytes of a case.
    friend void PrintTo(const FamilyCase& c, std::ostream* out) { *out << c.name; }
};
inline const auto kLoopbackFamilies =
    testing::Values(FamilyCase{"Ipv4", AF_INET, "127.0.0.1"}, FamilyCase{"Ipv6", AF_INET6, "::1"});

}  // namespace test
