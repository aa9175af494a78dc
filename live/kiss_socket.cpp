#include "live/kiss_socket.hpp"

#include <QString>
#include <cerrno>

#include "sources/live_socket_state.hpp"

namespace live {

namespace {

// The reason of a socket error in the operator's words; Qt's own text for the rarer ones.
std::string ErrorReason(QAbstractSocket::SocketError error, const QString& qt_text, bool reset) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return "connection refused";
    case QAbstractSocket::HostNotFoundError:
      return "host name not found";
    case QAbstractSocket::SocketTimeoutError:
      return "no answer (timed out)";
    case QAbstractSocket::RemoteHostClosedError:
      return reset ? "connection reset by the server" : "closed by the server";
    default:
      return qt_text.toStdString();
  }
}

}  // namespace

int SocketStateNumber(QAbstractSocket::SocketState state, SocketEvent event) {
  switch (event) {
    case SocketEvent::kFailed:
      return sources::kSocketError;
    case SocketEvent::kClosedByServer:
      return sources::kSocketPeerClosing;
    case SocketEvent::kNone:
      break;
  }
  switch (state) {
    case QAbstractSocket::UnconnectedState:
      return sources::kSocketClosed;
    case QAbstractSocket::HostLookupState:
      return sources::kSocketResolvingHost;
    case QAbstractSocket::ConnectingState:
      return sources::kSocketConnecting;
    case QAbstractSocket::ConnectedState:
      return sources::kSocketConnected;
    case QAbstractSocket::BoundState:
      return sources::kSocketOpen;
    case QAbstractSocket::ListeningState:
      return sources::kSocketListening;
    case QAbstractSocket::ClosingState:
      return sources::kSocketPeerClosing;
  }
  return sources::kSocketError;
}

KissSocket::KissSocket(const settings::SourceAddress& address, QObject* parent)
    : KissSocket(parent) {
  server_.host = address.host;
  server_.port = address.port;
  ipv6_brackets_ = address.host.find(':') != std::string::npos;
}

KissSocket::KissSocket(QObject* parent) : KissLink(parent) {
  socket_.setReadBufferSize(kReadBufferBytes);
  connect(&socket_, &QTcpSocket::readyRead, this, &KissSocket::DataArrival);
  connect(&socket_, &QTcpSocket::errorOccurred, this, &KissSocket::OnError);
  connect(&socket_, &QTcpSocket::connected, this, [this] { was_connected_ = true; });
  // Queued, so that Qt's passing "unconnected" before the error of a failed attempt is never
  // reported: the error that follows it in the same call decides what the state is.
  connect(&socket_, &QTcpSocket::stateChanged, this, &KissSocket::Announce, Qt::QueuedConnection);
}

std::string KissSocket::Address() const {
  if (ipv6_brackets_) return "[" + server_.host + "]:" + std::to_string(server_.port.value_or(0));
  return server_.host + ":" + (server_.port ? std::to_string(*server_.port) : std::string());
}

void KissSocket::Connect() {
  socket_.abort();
  event_ = SocketEvent::kNone;
  was_connected_ = false;
  failure_.clear();
  if (server_.host.empty() || !server_.port) {
    event_ = SocketEvent::kFailed;
    failure_ = "no server to connect to (conf.ini sets no TCP_SERVER and TCP_PORT)";
    Announce();
    return;
  }
  socket_.connectToHost(QString::fromStdString(server_.host), *server_.port);
  Announce();
}

void KissSocket::Close() {
  socket_.abort();
  event_ = SocketEvent::kNone;
  failure_.clear();
  Announce();
}

void KissSocket::OnError(QAbstractSocket::SocketError error) {
  // Qt reports a reset connection as the host closing it; the system's error of the failed
  // read, still in errno here, tells the two apart.
  const bool reset = errno == ECONNRESET;
  event_ = error == QAbstractSocket::RemoteHostClosedError && !reset ? SocketEvent::kClosedByServer
                                                                     : SocketEvent::kFailed;
  const std::string reason = ErrorReason(error, socket_.errorString(), reset);
  failure_ = was_connected_ ? "connection to " + Address() + " lost: " + reason
                            : "cannot connect to " + Address() + ": " + reason;
  // Bytes that came before the server closed are still waiting; they belong to the stream.
  if (socket_.bytesAvailable() > 0) emit DataArrival();
  Announce();
}

void KissSocket::ContinueLater() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (socket_.bytesAvailable() > 0) emit DataArrival();
      },
      Qt::QueuedConnection);
}

void KissSocket::Announce() {
  const int state = State();
  if (state == announced_) return;
  announced_ = state;
  emit StateChanged(state);
}

}  // namespace live
