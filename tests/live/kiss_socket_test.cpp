#include "live/kiss_socket.hpp"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <algorithm>

#include "tests/live/live_test_support.hpp"

namespace {

using live::SocketEvent;
using S = QAbstractSocket::SocketState;

struct MappingCase {
  S qt_state;
  SocketEvent event;
  int number;
  friend void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << "Qt state " << static_cast<int>(c.qt_state) << ", event " << static_cast<int>(c.event);
  }
};

class SocketStateMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(SocketStateMapping, GivesClassicStateNumber) {
  EXPECT_EQ(live::SocketStateNumber(GetParam().qt_state, GetParam().event), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SocketStateMapping,
    testing::Values(MappingCase{S::UnconnectedState, SocketEvent::kNone, 0},
                    MappingCase{S::BoundState, SocketEvent::kNone, 1},
                    MappingCase{S::ListeningState, SocketEvent::kNone, 2},
                    MappingCase{S::HostLookupState, SocketEvent::kNone, 4},
                    MappingCase{S::ConnectingState, SocketEvent::kNone, 6},
                    MappingCase{S::ConnectedState, SocketEvent::kNone, 7},
                    MappingCase{S::ClosingState, SocketEvent::kNone, 8},
                    // Held events outlast Qt's own state until the operator closes the socket.
                    MappingCase{S::UnconnectedState, SocketEvent::kFailed, 9},
                    MappingCase{S::ConnectingState, SocketEvent::kFailed, 9},
                    MappingCase{S::UnconnectedState, SocketEvent::kClosedByServer, 8},
                    MappingCase{S::ClosingState, SocketEvent::kClosedByServer, 8}));

TEST(KissSocket, RefusedConnectionHoldsError) {
  live::KissSocket socket;
  std::vector<int> states;
  QObject::connect(&socket, &live::KissSocket::StateChanged, [&](int s) { states.push_back(s); });
  socket.SetRemote({"127.0.0.1", test_support::UnusedPort()});
  socket.Connect();
  ASSERT_TRUE(test_support::RunEventsUntil([&] { return socket.State() == 9; }));
  test_support::RunEventsFor(100);
  EXPECT_EQ(socket.State(), 9);
  EXPECT_EQ(states.back(), 9);
  // Qt passes "unconnected" on its way to the error; that is never reported as "Closed".
  EXPECT_EQ(std::count(states.begin(), states.end(), 0), 0);
  socket.Close();
  EXPECT_EQ(socket.State(), 0);
}

TEST(KissSocket, MissingHostOrPortFailsAtOnce) {
  live::KissSocket socket;
  socket.SetRemote({"127.0.0.1", std::nullopt});
  socket.Connect();
  EXPECT_EQ(socket.State(), 9);
  socket.SetRemote({"", 8001});
  socket.Connect();
  EXPECT_EQ(socket.State(), 9);
}

TEST(KissSocket, ServerClosingHoldsPeerClosingUntilClosed) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    QTcpSocket* peer = server.nextPendingConnection();
    peer->write(
        "\xC0\x00"
        "bye\xC0",
        6);
    peer->disconnectFromHost();
  });
  live::KissSocket socket;
  QByteArray received;
  QObject::connect(&socket, &live::KissSocket::DataArrival,
                   [&] { received += socket.Read(1 << 20); });
  socket.SetRemote({"127.0.0.1", server.serverPort()});
  socket.Connect();
  ASSERT_TRUE(test_support::RunEventsUntil([&] { return socket.State() == 8; }));
  EXPECT_EQ(received, QByteArray("\xC0\x00"
                                 "bye\xC0",
                                 6));
  test_support::RunEventsFor(100);
  EXPECT_EQ(socket.State(), 8);
  socket.Close();
  EXPECT_EQ(socket.State(), 0);
}

}  // namespace
