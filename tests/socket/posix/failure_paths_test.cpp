// Does any failing socket call leave a descriptor behind?
// Linux only: counts descriptors in /proc/self/fd.
#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/socket.h>

#include <unistd.h>

#include <functional>
#include <string>

#include "socket/socket.h"
#include "tests/support/sockets.h"

namespace {

// One failing call and the error code it must raise. The operation gets a fresh, closed object and
// opens what it needs itself.
struct FailureCase {
    const char* name;
    int code;
    std::function<void(CWSocket&)> operation;
};

// Every failure below either closes what it opened or leaves the socket in
// the object, whose destructor then releases it.
TEST(FailurePaths, LeaveNoDescriptorBehind) {
    // Bound but not listening, so connections are refused; holding it keeps the port from being
    // taken by another socket during the test.
    const test::Descriptor closedPort = test::LoopbackSocket(AF_INET, SOCK_STREAM);
    const test::Endpoint refusing = test::LocalEndpoint(closedPort.Get());
    const test::SilentPeer silent(AF_INET);
    const test::Descriptor notListening = test::LoopbackSocket(AF_INET, SOCK_STREAM);

    // Several operations capture the sockets above by reference, so the table must not outlive
    // them. Those sockets are open before the first count and so appear in both counts.
    const FailureCase cases[] = {
        {"RefusedTimedConnect", 10061,
         [&](CWSocket& s) {
             s.Open(false, false);
             s.ConnectTimed(refusing.Address(), refusing.length, 1000, true);
         }},
        {"TimedOutConnect", 10060,
         [&](CWSocket& s) {
             s.Open(false, false);
             s.ConnectTimed(silent.Address().Address(), silent.Address().length, 50, true);
         }},
        {"EveryListingRefused", 10061,
         [&](CWSocket& s) {
             s.ConnectToHostTimed("127.0.0.1", refusing.Port(), 1000, true, SOCK_STREAM);
         }},
        {"EveryListingSilent", 10060,
         [&](CWSocket& s) {
             // The time-out is short because each listing of the address waits it out in turn.
             s.ConnectToHostTimed("127.0.0.1", silent.Address().Port(), 30, true, SOCK_STREAM);
         }},
        {"OpenBoundOfAnotherFamily", 10047,
         [](CWSocket& s) { s.OpenBound(0, SOCK_DGRAM, AF_UNIX); }},
        {"OpenBoundPortRefusedByTheResolver", 10109,
         [](CWSocket& s) {
             s.bindAddress = "127.0.0.1";
             s.OpenBound(0xFFFFFFFFu, SOCK_DGRAM, AF_INET);
         }},
        {"OpenBoundOnAForeignAddress", 10049,
         [](CWSocket& s) {
             // An address reserved for documentation, which this machine is not expected to own,
             // so binding to it fails.
             s.bindAddress = "192.0.2.1";
             s.OpenBound(0, SOCK_DGRAM, AF_INET);
         }},
        {"AcceptWithoutListening", 10022,
         [&](CWSocket& s) {
             CWSocket listener;
             // The listener gets a duplicate because it closes what it holds when it is destroyed,
             // while notListening still owns the original.
             listener.Attach(dup(notListening.Get()));
             // The target already holds a socket when the accept fails, and that one must be
             // released as well.
             s.Open(true, false);
             listener.Accept(s, nullptr, nullptr);
         }},
        {"SendToHostOfAnotherFamily", 10047,
         [](CWSocket& s) {
             s.Open(true, false);
             s.SendToHost("x", 1, 9, "::1", 0);
         }},
        {"ConnectByNameOfAnotherFamily", 10047,
         [](CWSocket& s) {
             s.Open(false, false);
             s.ConnectByName("::1", "9");
         }},
        {"PeerOfAnUnconnectedSocket", 10057,
         [](CWSocket& s) {
             s.Open(true, false);
             s.PeerAddressText(nullptr, NI_NUMERICHOST);
         }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the object exists, so whatever the operation opens shows up as a
        // difference.
        const int before = test::OpenDescriptorCount();
        {
            // The inner block makes the destructor run before the second count; without it, a
            // socket still held by the object would look like a leak.
            CWSocket s;
            EXPECT_EQ(test::ErrorOf([&] { c.operation(s); }), c.code);
        }
        EXPECT_EQ(test::OpenDescriptorCount(), before);
    }
}

}  // namespace
