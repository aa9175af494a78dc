#pragma once
// A KISS TCP server for tests, benchmarks and demonstrations: listens on 127.0.0.1 and plays a
// KissFeed to every client that connects, at the feed's rate, with its merging, cutting and
// closing habits. Each connection gets its own feed from the same options, so a client that
// reconnects starts the stream again.

#include <QObject>
#include <QTcpServer>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kiss_test_server_feed.hpp"

namespace tools {

class KissTestServer final : public QObject {
  Q_OBJECT

 public:
  explicit KissTestServer(KissFeedOptions options, std::vector<std::string> payloads = {},
                          QObject* parent = nullptr);

  // Listens on 127.0.0.1; port 0 lets the system choose. Gives the port, or 0 when it failed.
  quint16 Listen(quint16 port = 0);

  int ConnectionsAccepted() const { return accepted_; }
  // Data frames handed to the sockets, over all connections.
  std::int64_t FramesSent() const { return frames_sent_; }

 signals:
  // A connection has handed its last frame to its socket.
  void FeedFinished();

 private:
  class Connection;
  void OnNewConnection();

  KissFeedOptions options_;
  std::vector<std::string> payloads_;
  QTcpServer server_;
  int accepted_ = 0;
  std::int64_t frames_sent_ = 0;
};

}  // namespace tools
