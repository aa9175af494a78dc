#include "live/kiss_feed_server.hpp"

#include <algorithm>

#include "live/live_client.hpp"

namespace live {

namespace {

std::string PeerName(const QTcpSocket& socket) {
  return socket.peerAddress().toString().toStdString() + ":" + std::to_string(socket.peerPort());
}

}  // namespace

KissFeedServer::KissFeedServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QTcpServer::newConnection, this, &KissFeedServer::OnNewConnection);
}

std::string KissFeedServer::Listen(const std::string& address, std::uint16_t port) {
  QHostAddress host;
  if (!host.setAddress(QString::fromStdString(address))) {
    return "cannot serve the KISS feed on " + address + ": not an IP address";
  }
  if (!server_.listen(host, port)) {
    return "cannot serve the KISS feed on " + address + ":" + std::to_string(port) + ": " +
           server_.errorString().toStdString();
  }
  return {};
}

std::string KissFeedServer::Address() const {
  return server_.serverAddress().toString().toStdString() + ":" + std::to_string(Port());
}

KissFeedServer::~KissFeedServer() {
  for (QTcpSocket* client : clients_) client->disconnect(this);
  blockSignals(true);
}

void KissFeedServer::OnNewConnection() {
  while (QTcpSocket* client = server_.nextPendingConnection()) {
    clients_.push_back(client);
    // What a client sends (KISS commands for a TNC) has no meaning here; it is read and dropped
    // so that it cannot pile up.
    client->setReadBufferSize(4096);
    connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
    const std::string name = PeerName(*client);
    connect(client, &QTcpSocket::disconnected, this, [this, client, name] {
      emit Notice("KISS feed: " + name + " left");
      Forget(client);
    });
    emit Notice("KISS feed: " + name + " connected");
  }
}

void KissFeedServer::Forget(QTcpSocket* client) {
  const auto found = std::find(clients_.begin(), clients_.end(), client);
  if (found == clients_.end()) return;
  clients_.erase(found);
  client->deleteLater();
}

void KissFeedServer::Offer(const sources::LiveFrameOutcome& outcome) {
  if (outcome.stamped_frame.empty()) return;
  const auto size = static_cast<qint64>(outcome.stamped_frame.size());
  // Copied, since a drop changes the list.
  const std::vector<QTcpSocket*> clients = clients_;
  for (QTcpSocket* client : clients) {
    if (client->bytesToWrite() + size > kClientBacklogBytes) {
      ++dropped_;
      emit Notice("KISS feed: " + PeerName(*client) + " dropped: it left " +
                  std::to_string(client->bytesToWrite()) + " bytes unread");
      client->disconnect(this);
      client->abort();
      Forget(client);
      continue;
    }
    client->write(outcome.stamped_frame.data(), size);
  }
}

void ServeFrames(LiveClient& client, KissFeedServer& feed) {
  QObject::connect(&client, &LiveClient::FrameHandled, &feed, &KissFeedServer::Offer);
}

}  // namespace live
