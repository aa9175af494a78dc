#include "live/kiss_socket.hpp"

#include <QString>
#include <cerrno>

#include "sources/live_socket_state.hpp"

namespace live {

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

KissSocket::KissSocket(QObject* parent) : QObject(parent) {
  socket_.setReadBufferSize(kReadBufferBytes);
  connect(&socket_, &QTcpSocket::readyRead, this, &KissSocket::DataArrival);
  connect(&socket_, &QTcpSocket::errorOccurred, this, &KissSocket::OnError);
  // Queued, so that Qt's passing "unconnected" before the error of a failed attempt is never
  // reported: the error that follows it in the same call decides what the state is.
  connect(&socket_, &QTcpSocket::stateChanged, this, &KissSocket::Announce, Qt::QueuedConnection);
}

void KissSocket::Connect() {
  socket_.abort();
  event_ = SocketEvent::kNone;
  if (server_.host.empty() || !server_.port) {
    event_ = SocketEvent::kFailed;
    Announce();
    return;
  }
  socket_.connectToHost(QString::fromStdString(server_.host), *server_.port);
  Announce();
}

void KissSocket::Close() {
  socket_.abort();
  event_ = SocketEvent::kNone;
  Announce();
}

void KissSocket::OnError(QAbstractSocket::SocketError error) {
  // Qt reports a reset connection as the host closing it; the system's error of the failed
  // read, still in errno here, tells the two apart.
  const bool reset = errno == ECONNRESET;
  event_ = error == QAbstractSocket::RemoteHostClosedError && !reset ? SocketEvent::kClosedByServer
                                                                     : SocketEvent::kFailed;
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
