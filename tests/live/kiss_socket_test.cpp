#include "live/kiss_socket.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpServer>
#include <algorithm>
#include <vector>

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

// A server that resets the connection (it crashed, or a firewall cut it) is an error, not an
// orderly close: a Python server on 127.0.0.1 accepts, then closes with a zero linger (RST).
TEST(KissSocket, ConnectionResetIsAnError) {
  QProcess server;
  server.start(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import socket, struct, sys, time\n"
                      "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(1)\n"
                      "print(s.getsockname()[1], flush=True)\n"
                      "c, _ = s.accept(); time.sleep(0.2)\n"
                      "c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))\n"
                      "c.close(); time.sleep(1)\n")});
  ASSERT_TRUE(server.waitForReadyRead(10000));
  const auto port = static_cast<quint16>(server.readLine().trimmed().toUInt());
  ASSERT_NE(port, 0);
  live::KissSocket socket;
  QObject::connect(&socket, &live::KissSocket::DataArrival, [&] { socket.Read(1 << 20); });
  std::vector<int> states;
  QObject::connect(&socket, &live::KissSocket::StateChanged,
                   [&](int state) { states.push_back(state); });
  socket.SetRemote({"127.0.0.1", port});
  socket.Connect();
  ASSERT_TRUE(test_support::RunEventsUntil([&] { return socket.State() == 9; }))
      << "state " << socket.State();
  EXPECT_TRUE(std::find(states.begin(), states.end(), 7) != states.end());  // was connected
  EXPECT_TRUE(std::find(states.begin(), states.end(), 8) == states.end());  // never "closing"
  server.waitForFinished(5000);
}

}  // namespace
