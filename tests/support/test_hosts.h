#pragma once

// Tests that run a second time inside a private namespace of their own, where
// names resolve from a hosts file of the test's own, never through DNS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/loopback.h"
#include "tests/support/process.h"

namespace test {

// Names with two addresses each, IPv6 listed first: dual.test is ::1 and
// 127.0.0.1; fail.test is ::1 and 192.0.2.1, which has no route in the
// namespace.
extern const char* const kTwoFamilyHosts;

// Runs the tests of this program that match `filter` once more, inside a
// private user, mount and network namespace (scripts/in_private_network.sh)
// whose names resolve from `hostsLines` alone. With `responder` (the
// responder's program and options) our responder serves 127.0.0.1 and ::1
// port 123 there. Returns what that run printed and its status.
ProcessResult RunInTestHosts(const std::string& filter, const std::string& hostsLines,
                             const std::vector<std::string>& responder = {});

// True in the run that RunInTestHosts started. Tests meant for that run skip
// themselves elsewhere.
bool InsideTestHosts();

// Tests that need kTwoFamilyHosts derive from this; they skip themselves
// outside the namespace that ExpectPassingInTestHosts starts.
class InTestHostsOnly : public testing::Test {
  protected:
    void SetUp() override;
    // The addresses that `name` resolves to for a stream socket, in order.
    static std::vector<Endpoint> Resolve(const char* name);
};

// Runs the tests that `filter` names once more inside the namespace, and
// expects every one of them to pass there: as many as this program lists for
// `filter`, so that a test that skipped itself there, or was never built,
// shows.
void ExpectPassingInTestHosts(const std::string& filter,
                              const std::string& hostsLines = kTwoFamilyHosts,
                              const std::vector<std::string>& responder = {});

}  // namespace test
