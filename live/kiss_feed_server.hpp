#pragma once
// KissFeedServer: the station's received frames for other programs, as a KISS TCP server
// (conf.ini's KISS_SERVER_PORT, on KISS_SERVER_ADDRESS, 127.0.0.1 unless set), so an APRS client
// or a second decoder can share one TNC. Every client gets every frame the live client handled
// from the moment it connected, each behind its timestamp frame, exactly as the day's capture
// holds them:
//   C0 09 "2022-07-20 10:11:12.005 UTC" C0   C0 00 <the frame as received> C0
// A client that does not read what it is sent is not waited for: once more than
// kClientBacklogBytes wait for it, it is dropped with a Notice line, so a stalled program can
// neither fill the memory nor hold the receiver back. What clients send is read and ignored.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <string>
#include <vector>

#include "sources/live_frame_handler.hpp"

namespace live {

class LiveClient;

class KissFeedServer final : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kClientBacklogBytes = qint64{1} << 20;

  explicit KissFeedServer(QObject* parent = nullptr);
  // The clients' connections close with the server, silently: a "left" notice then would reach
  // listeners that may be gone already.
  ~KissFeedServer() override;

  // Listens on `address`:`port` (port 0: the system chooses). Gives the empty string, or why it
  // cannot listen ("cannot serve the KISS feed on 127.0.0.1:8100: address in use").
  std::string Listen(const std::string& address, std::uint16_t port);
  std::uint16_t Port() const { return server_.serverPort(); }
  // "ADDRESS:PORT" as listened on.
  std::string Address() const;

  // Sends the handled frame to every client.
  void Offer(const sources::LiveFrameOutcome& outcome);

  int ClientCount() const { return static_cast<int>(clients_.size()); }
  std::uint64_t ClientsDropped() const { return dropped_; }

 signals:
  // A line worth printing or showing: a client came, left or was dropped.
  void Notice(const std::string& line);

 private:
  void OnNewConnection();
  void Forget(QTcpSocket* client);

  QTcpServer server_;
  std::vector<QTcpSocket*> clients_;
  std::uint64_t dropped_ = 0;
};

// The client's handled frames go to `feed`.
void ServeFrames(LiveClient& client, KissFeedServer& feed);

}  // namespace live
