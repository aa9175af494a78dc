#pragma once
// KissSocket: the live client's TCP connection to a KISS server, showing its state the way the
// classic TCP control numbers it (0 "Closed" ... 9 "Error", see sources/live_socket_state.hpp).
// Qt's own states map onto the numbers; two events are held until the operator closes the
// socket, because they are what the operator must see:
//   unconnected => 0    host lookup => 4    connecting => 6    connected => 7
//   a failed attempt or a broken connection => 9 (held)
//   the server closed the connection        => 8 (held)
// The socket never reconnects by itself. Every failure keeps its reason and the address, so the
// operator learns why ("cannot connect to 127.0.0.1:8101: connection refused").

#include <QByteArray>
#include <QTcpSocket>
#include <string>

#include "live/kiss_link.hpp"
#include "settings/configuration.hpp"

namespace live {

// What the socket has been through since the last Connect or Close, beyond Qt's state.
enum class SocketEvent { kNone, kFailed, kClosedByServer };

// The state number for Qt's state and the last held event.
int SocketStateNumber(QAbstractSocket::SocketState state, SocketEvent event);

class KissSocket final : public KissLink {
  Q_OBJECT

 public:
  // Qt keeps no more than this of what the server sent and has not been read; beyond it the
  // kernel's buffer and then TCP hold the server back, so a flood cannot fill the memory.
  static constexpr qint64 kReadBufferBytes = qint64{1} << 20;

  explicit KissSocket(QObject* parent = nullptr);
  // A further receiver of the station, from a SOURCE line: its host is kept as written.
  KissSocket(const settings::SourceAddress& address, QObject* parent = nullptr);

  // The remote host and port, set once from conf.ini.
  void SetRemote(const settings::KissServer& server) { server_ = server; }
  const settings::KissServer& Remote() const { return server_; }

  // Connects to the remote host and port. Without a host or a port the attempt fails at once.
  void Connect() override;
  // Drops the connection (and any held event): the state is "Closed" at once.
  void Close() override;

  int State() const override { return SocketStateNumber(socket_.state(), event_); }
  // Why the last attempt or connection failed or ended, with the address; empty while none
  // has since the last Connect or Close.
  const std::string& Failure() const override { return failure_; }
  // "HOST:PORT" as conf.ini gives them.
  std::string Address() const override;
  QByteArray Read(qint64 max) override { return socket_.read(max); }
  qint64 BytesWaiting() const override { return socket_.bytesAvailable(); }
  // A reader that took only part of what came lets the window breathe before it goes on.
  void ContinueLater() override;

 private:
  void OnError(QAbstractSocket::SocketError error);
  void Announce();

  QTcpSocket socket_;
  settings::KissServer server_;
  SocketEvent event_ = SocketEvent::kNone;
  bool was_connected_ = false;  // since the last Connect: a failure then is a lost connection
  std::string failure_;
  int announced_ = 0;
  bool ipv6_brackets_ = false;  // an IPv6 address from a SOURCE line shows as [ADDRESS]:PORT
};

}  // namespace live
