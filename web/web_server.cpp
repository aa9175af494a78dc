#include "web/web_server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractHttpServer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <array>
#include <unordered_map>

#include "web/http_wire.hpp"

// How Qt HTTP Server 6.4 treats a connection, and why this file does what it does:
//   - it reads a request byte by byte inside a QIODevice transaction and gathers the whole head
//     in memory, with no bound of its own: setReadBufferSize bounds what the socket takes in,
//     and our own reading of the head (http_wire.hpp), which sees every byte before Qt does,
//     refuses a head beyond the bounds with an answer that says why;
//   - it takes any method, version and header line its loose parser lets through, and closes
//     without a word on one it does not: our reading refuses those first, with 400, 405 or 505,
//     and the request answered is the one our reading saw;
//   - it has no limit on connections and never closes an idle or a slow one: each connection
//     has our deadline, and ours is the socket it uses;
//   - a socket closed with answers still unsent is left to the system, which goes on sending
//     them to a client that does not read for minutes: dropped connections are reset instead.

namespace web {

namespace {

using namespace std::chrono_literals;

constexpr auto kSummaryPeriod = 60s;

// What was refused, counted for the notices.
enum Refusal { kFull, kRequestRefused, kDeadline, kUnread, kRefusalKinds };

std::string PeerName(const QTcpSocket& socket) {
  return socket.peerAddress().toString().toStdString();
}

class HttpFront;
class Connection;

// Ends a connection at once with a reset: a plain close would leave what waits for a client
// that does not read in the system's buffers, sent on for minutes after the socket is gone.
void Drop(QTcpSocket& socket) {
  const linger reset{1, 0};
  ::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
               sizeof reset);
  socket.abort();
}

}  // namespace

struct WebServer::Impl {
  Impl(WebServer& owner, Answerer answer, WebServerLimits limits);

  HeadLimits Head() const {
    return {limits.max_head_bytes, limits.max_target_bytes, limits.max_header_lines};
  }
  void Answer(QTcpSocket* socket);
  void Report(Refusal kind, const std::string& first_line);
  void Summarise();

  WebServer& owner;
  Answerer answer;
  WebServerLimits limits;
  std::unordered_map<const QTcpSocket*, Connection*> connections;
  std::array<std::uint64_t, kRefusalKinds> counts{};
  QTimer summary;
  QTcpServer* listener = nullptr;  // owned by front
  // Last: destroyed first, with every connection, while the rest is still there.
  std::unique_ptr<HttpFront> front;
};

namespace {

class HttpFront final : public QAbstractHttpServer {
 public:
  explicit HttpFront(WebServer::Impl& impl) : impl_(impl) {}

 protected:
  bool handleRequest(const QHttpServerRequest& /*request*/, QTcpSocket* socket) override {
    impl_.Answer(socket);
    return true;
  }
  void missingHandler(const QHttpServerRequest& /*request*/, QTcpSocket* /*socket*/) override {}

 private:
  WebServer::Impl& impl_;
};

// One connection's bounds: a child of its socket, so it goes with it however the socket ends.
class Connection final : public QObject {
 public:
  Connection(WebServer::Impl& impl, QTcpSocket* socket)
      : QObject(socket), impl_(impl), socket_(socket), reader_(impl.Head()) {
    impl_.connections.emplace(socket, this);
    // The slack lets the reader see more than the bound, and so refuse, before Qt stops reading.
    socket->setReadBufferSize(static_cast<qint64>(impl.limits.max_head_bytes) + 4096);
    // Made before Qt HTTP Server connects its own, so the reader sees each piece first.
    connect(socket, &QTcpSocket::readyRead, this, &Connection::OnReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { moved_ = true; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &Connection::OnDeadline);
    AwaitRequest();
  }
  ~Connection() override { impl_.connections.erase(socket_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const RequestHeadReader& reader() const { return reader_; }

  void Answered() {
    reader_.Reset();
    moved_ = false;
    AwaitRequest();
  }

 private:
  // Idle until the first byte of a request, which has the rest of the deadline to complete.
  void AwaitRequest() {
    idle_ = true;
    since_.start();
    deadline_.start(std::min(impl_.limits.idle, impl_.limits.deadline));
  }

  void OnReadyRead() {
    if (reader_.state() == RequestHeadReader::State::kRefused) return;
    // Qt HTTP Server reads up to the end of a request in each readyRead, inside a transaction
    // that peek() starts after, so what peek() shows is what arrived since.
    const QByteArray fresh = socket_->peek(socket_->bytesAvailable());
    if (fresh.isEmpty()) return;
    if (idle_) {
      idle_ = false;
      const auto left = impl_.limits.deadline - std::chrono::milliseconds(since_.elapsed());
      deadline_.start(std::max(left, std::chrono::milliseconds(0)));
    }
    if (reader_.Feed({fresh.constData(), static_cast<std::size_t>(fresh.size())}) ==
        RequestHeadReader::State::kRefused) {
      Refuse();
    }
  }

  void Refuse() {
    // Qt's handler must not see what its parser may not take.
    disconnect(socket_, &QTcpSocket::readyRead, impl_.front.get(), nullptr);
    const int status = reader_.refusal_status();
    impl_.Report(kRequestRefused, "web view: refused a request from " + PeerName(*socket_) + ": " +
                                      reader_.refusal_reason() + " (" + std::to_string(status) +
                                      ")");
    socket_->write(QByteArray::fromStdString(
        AnswerBytes(RefusalAnswer(status, reader_.refusal_reason()), false, true)));
    // Closes once the answer is out; the deadline still ends a client that does not read it.
    socket_->disconnectFromHost();
  }

  void OnDeadline() {
    // An answer still on its way to a slow reader may finish, as long as it moves.
    if (moved_ && socket_->bytesToWrite() > 0) {
      moved_ = false;
      deadline_.start(impl_.limits.deadline);
      return;
    }
    const std::string limit = std::to_string(impl_.limits.deadline.count()) + " ms";
    if (socket_->bytesToWrite() > 0) {
      impl_.Report(kUnread, "web view: dropped a connection from " + PeerName(*socket_) +
                                ": its answers unread for " + limit);
    } else if (!idle_) {
      impl_.Report(kDeadline, "web view: closed a connection from " + PeerName(*socket_) +
                                  ": no complete request within " + limit);
    }
    Drop(*socket_);
    socket_->deleteLater();
  }

  WebServer::Impl& impl_;
  QTcpSocket* socket_;
  RequestHeadReader reader_;
  QTimer deadline_;
  QElapsedTimer since_;  // since the start or the last answer
  bool idle_ = true;     // no byte of the next request yet
  bool moved_ = false;   // bytes of an answer went out since the deadline was set
};

// Creates every connection's socket itself, so that each has its bounds from the first byte,
// and refuses those beyond the bound without making one.
class ConnectionServer final : public QTcpServer {
 public:
  explicit ConnectionServer(WebServer::Impl& impl) : impl_(impl) {}

 protected:
  void incomingConnection(qintptr descriptor) override {
    const int fd = static_cast<int>(descriptor);
    const auto open = static_cast<int>(impl_.connections.size());
    if (open >= impl_.limits.max_connections) {
      static constexpr std::string_view kBusy =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      // Never waits: a client that does not take it loses it.
      ::send(fd, kBusy.data(), kBusy.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      ::close(fd);
      impl_.Report(kFull, "web view: " + std::to_string(open) + " connections open; refusing more");
      return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      ::close(fd);
      return;
    }
    new Connection(impl_, socket);
    addPendingConnection(socket);
  }

 private:
  WebServer::Impl& impl_;
};

std::string RefusalSummary(const std::array<std::uint64_t, kRefusalKinds>& counts) {
  static constexpr std::array<std::string_view, kRefusalKinds> kWhat{
      " connections refused (too many open)", " requests refused",
      " connections closed at their deadline", " clients dropped (answers unread)"};
  std::string text;
  for (std::size_t kind = 0; kind < counts.size(); ++kind) {
    if (counts[kind] == 0) continue;
    text += (text.empty() ? "" : ", ") + std::to_string(counts[kind]) + std::string(kWhat[kind]);
  }
  return text;
}

}  // namespace

WebServer::Impl::Impl(WebServer& server, Answerer answerer, WebServerLimits bounds)
    : owner(server),
      answer(std::move(answerer)),
      limits(bounds),
      front(std::make_unique<HttpFront>(*this)) {
  summary.setSingleShot(true);
  QObject::connect(&summary, &QTimer::timeout, &owner, [this] { Summarise(); });
}

void WebServer::Impl::Answer(QTcpSocket* socket) {
  const auto found = connections.find(socket);
  Connection* connection = found == connections.end() ? nullptr : found->second;
  if (connection == nullptr ||
      connection->reader().state() != RequestHeadReader::State::kComplete) {
    // Qt read a request that our reader did not: it cannot be answered as read.
    Drop(*socket);
    return;
  }
  if (socket->bytesToWrite() > limits.max_unsent_bytes) {
    Report(kUnread, "web view: dropped a connection from " + PeerName(*socket) + ": " +
                        std::to_string(socket->bytesToWrite()) + " bytes of answers unread");
    Drop(*socket);
    return;
  }
  const RequestHeadReader& reader = connection->reader();
  const bool close = reader.close_after_answer();
  const WebAnswer answered = answer(reader.request());
  socket->write(
      QByteArray::fromStdString(AnswerBytes(answered, reader.request().method == "HEAD", close)));
  connection->Answered();
  if (close) socket->disconnectFromHost();
}

void WebServer::Impl::Report(Refusal kind, const std::string& first_line) {
  if (summary.isActive()) {
    ++counts[kind];
    return;
  }
  emit owner.Notice(first_line);
  summary.start(kSummaryPeriod);
}

void WebServer::Impl::Summarise() {
  const std::string text = RefusalSummary(counts);
  if (text.empty()) return;
  counts = {};
  emit owner.Notice("web view, the last minute: " + text);
  summary.start(kSummaryPeriod);
}

WebServer::WebServer(Answerer answer, WebServerLimits limits, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>(*this, std::move(answer), limits)) {}

WebServer::~WebServer() {
  blockSignals(true);
  impl_.reset();
}

std::string WebServer::Listen(const std::string& address, std::uint16_t port) {
  const std::string where = "cannot serve the web view on " + address;
  if (impl_->listener != nullptr) return where + ": listening already on " + Address();
  QHostAddress host;
  QString lower = QString::fromStdString(address).toLower();
  if (lower == QStringLiteral("localhost")) {
    host = QHostAddress(QHostAddress::LocalHost);
  } else if (!host.setAddress(lower)) {
    return where + ": not an IP address";
  }
  auto listener = std::make_unique<ConnectionServer>(*impl_);
  // Room for a burst of connections, which are taken and refused at once beyond the bound.
  listener->setListenBacklogSize(std::clamp(impl_->limits.max_connections * 4, 50, 4096));
  if (!listener->listen(host, port)) {
    return where + ":" + std::to_string(port) + ": " + listener->errorString().toStdString();
  }
  impl_->listener = listener.get();
  impl_->front->bind(listener.release());  // the front owns it from here
  emit Notice("web view: listening on http://" + Address() + "/");
  return {};
}

std::string WebServer::Address() const {
  const QTcpServer* listener = impl_->listener;
  if (listener == nullptr) return {};
  const QHostAddress host = listener->serverAddress();
  const std::string name = host.toString().toStdString();
  const std::string port = std::to_string(listener->serverPort());
  return host.protocol() == QAbstractSocket::IPv6Protocol ? "[" + name + "]:" + port
                                                          : name + ":" + port;
}

int WebServer::Connections() const { return static_cast<int>(impl_->connections.size()); }

}  // namespace web
