// Which families do the OnLoopback cases run in?
// Both: the suite's one instantiation, for the cases of every file that has
// them (error_numbers_test.cpp, timed_connect_test.cpp).
#include "tests/socket/on_loopback.h"

#include <gtest/gtest.h>

#include "platform/system_headers.h"
#include "tests/support/case_name.h"

namespace {

using test::OnLoopback;

INSTANTIATE_TEST_SUITE_P(Families, OnLoopback,
                         testing::Values(test::Family{"Ipv4", AF_INET},
                                         test::Family{"Ipv6", AF_INET6}),
                         test::CaseName());

}  // namespace
