// Is an empty datagram received as zero bytes?
// Linux only: datagrams between two sockets of the class on 127.0.0.1,
// addressed with raw POSIX records.
#include <gtest/gtest.h>

#include "socket/socket.h"
#include "tests/socket/posix/raw_address.h"

namespace {

using test::LocalPort;
using test::Loopback4;
using test::Raw;

// A bound datagram socket and a client connected to it, on 127.0.0.1.
class DatagramPair : public testing::Test {
  protected:
    void SetUp() override {
        server.Open(true, false);
        const sockaddr_in any = Loopback4();
        server.Bind(Raw(any), sizeof any);
        const sockaddr_in bound = Loopback4(LocalPort(server.Handle()));
        client.Open(true, false);
        client.Connect(Raw(bound), sizeof bound);
    }

    CWSocket server;
    CWSocket client;
};

TEST_F(DatagramPair, ReceiveOfAnEmptyDatagramReturnsZero) {
    EXPECT_EQ(client.Send("", 0, 0), 0);
    ASSERT_TRUE(server.WaitReadable(2000));
    char buffer[8];
    EXPECT_EQ(server.Receive(buffer, sizeof buffer, 0), 0);
}

}  // namespace
