#include "tools/kiss_test_server.hpp"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <deque>

namespace tools {

namespace {

// Pause between the writes of a cut frame, long enough for the client to read each one alone.
constexpr int kPieceGapMs = 5;
// At full speed, frames are queued while the socket holds less than this.
constexpr qint64 kFullSpeedBacklog = 1 << 20;

}  // namespace

// One client: paces the feed by the clock, so a slow tick sends the frames that became due.
class KissTestServer::Connection final : public QObject {
 public:
  Connection(KissTestServer& server, QTcpSocket* socket)
      : QObject(socket),
        server_(server),
        socket_(socket),
        feed_(server.options_, server.payloads_) {
    const KissFeedOptions& o = server.options_;
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(o.rate > 0 ? std::clamp(static_cast<int>(1000.0 / o.rate), 1, 100) : 1);
    connect(&tick_, &QTimer::timeout, this, &Connection::Tick);
    piece_gap_.setSingleShot(true);
    piece_gap_.setInterval(kPieceGapMs);
    connect(&piece_gap_, &QTimer::timeout, this, &Connection::Drain);
    connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
    clock_.start();
    tick_.start();
    Tick();
  }

 private:
  std::int64_t Due() const {
    const KissFeedOptions& o = server_.options_;
    if (o.rate <= 0) {
      return socket_->bytesToWrite() < kFullSpeedBacklog ? feed_.Sent() + 64 : feed_.Sent();
    }
    return static_cast<std::int64_t>(
               std::floor(static_cast<double>(clock_.elapsed()) * o.rate / 1000.0)) +
           1;
  }

  void Tick() {
    const KissFeedOptions& o = server_.options_;
    const std::int64_t due = Due();
    while (feed_.HasNext() && feed_.Sent() < due) {
      std::string write;
      for (int i = 0; i < o.frames_per_write && feed_.HasNext(); ++i) {
        const std::string frame = feed_.Next(QDateTime::currentMSecsSinceEpoch());
        if (frame.empty()) continue;
        write += frame;
        ++server_.frames_sent_;
      }
      for (std::string& piece : CutIntoPieces(write, o.writes_per_frame))
        pieces_.push_back(std::move(piece));
    }
    if (!feed_.HasNext()) tick_.stop();
    if (!piece_gap_.isActive()) Drain();
  }

  void Drain() {
    const bool cut = server_.options_.writes_per_frame > 1;
    while (!pieces_.empty()) {
      const std::string& piece = pieces_.front();
      socket_->write(piece.data(), static_cast<qint64>(piece.size()));
      socket_->flush();
      pieces_.pop_front();
      if (cut && !pieces_.empty()) {
        piece_gap_.start();
        return;
      }
    }
    if (feed_.HasNext() || finished_) return;
    finished_ = true;
    emit server_.FeedFinished();
    if (server_.options_.close_after_count) socket_->disconnectFromHost();
  }

  KissTestServer& server_;
  QTcpSocket* socket_;
  KissFeed feed_;
  QTimer tick_;
  QTimer piece_gap_;
  QElapsedTimer clock_;
  std::deque<std::string> pieces_;
  bool finished_ = false;
};

KissTestServer::KissTestServer(KissFeedOptions options, std::vector<std::string> payloads,
                               QObject* parent)
    : QObject(parent), options_(options), payloads_(std::move(payloads)) {
  connect(&server_, &QTcpServer::newConnection, this, &KissTestServer::OnNewConnection);
}

quint16 KissTestServer::Listen(quint16 port) {
  if (!server_.listen(QHostAddress::LocalHost, port)) return 0;
  return server_.serverPort();
}

void KissTestServer::OnNewConnection() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    ++accepted_;
    new Connection(*this, socket);
  }
}

}  // namespace tools
