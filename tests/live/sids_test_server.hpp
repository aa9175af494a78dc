#pragma once
// A SiDS server for tests: listens on 127.0.0.1 on a port the system picks (or a given one),
// reads HTTP requests (several per connection, bodies by Content-Length) and answers each with
// the next scripted status, 200 once the script is used up. A scripted 0 takes the request and
// never answers it. Answers may be scripted in more detail (`answers`, taken before `statuses`):
// a redirect with its Location, a body trickled a byte at a time, a body of a gigabyte written
// as fast as the client reads (with a Content-Length, or chunked, made as it is sent and never
// held), or a stall after the form was stored. Every request read is kept,
// and the forms of those answered (or stored) 2xx.

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forwarding/sids_form.hpp"

namespace test_support {

class SidsTestServer final {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::string content_type;
    std::string body;
  };

  SidsTestServer() : SidsTestServer(std::make_unique<QTcpServer>()) {}
  // Speaks TLS only, with the certificate and key of `tls`.
  explicit SidsTestServer(const QSslConfiguration& tls)
      : SidsTestServer([&tls] {
          auto server = std::make_unique<QSslServer>();
          server->setSslConfiguration(tls);
          return server;
        }()) {}

  quint16 Listen(quint16 port = 0) {
    return server_->listen(QHostAddress::LocalHost, port) ? server_->serverPort() : 0;
  }

  enum class Body { kEmpty, kTrickle, kHuge, kHugeChunked, kStoreAndStall };
  struct Answer {
    int status = 200;
    std::string location;  // sent as Location when not empty
    Body body = Body::kEmpty;
  };
  static constexpr qint64 kTrickleLength = 1000;  // bytes, one every kTrickleEveryMs
  static constexpr int kTrickleEveryMs = 100;
  static constexpr qint64 kHugeLength = qint64{1} << 30;

  std::deque<Answer> answers;
  std::deque<int> statuses;
  std::vector<Request> requests;
  qint64 huge_bytes_written = 0;      // of the huge bodies, before the client went away
  std::vector<std::string> accepted;  // forms answered 2xx, in order

  // The frame fields of the accepted forms, each with how often it was accepted.
  std::map<std::string, int> AcceptedFrames() const {
    std::map<std::string, int> frames;
    for (const std::string& form : accepted) ++frames[forwarding::FormField(form, "frame")];
    return frames;
  }

 private:
  explicit SidsTestServer(std::unique_ptr<QTcpServer> server) : server_(std::move(server)) {
    // A TLS connection is pending once its handshake is done.
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, [this] {
      while (QTcpSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          buffers_.erase(socket);
          socket->deleteLater();
        });
        if (socket->bytesAvailable() > 0) Read(socket);
      }
    });
  }

  static std::string Header(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
      const auto colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().toLower() == name) {
        return line.mid(colon + 1).trimmed().toStdString();
      }
    }
    return {};
  }

  void Read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    for (;;) {
      const auto head_end = buffer.indexOf("\r\n\r\n");
      if (head_end < 0) return;
      const QByteArray head = buffer.left(head_end);
      const qsizetype length = std::stoi("0" + Header(head, "content-length"));
      if (buffer.size() < head_end + 4 + length) return;
      const QList<QByteArray> request_line = head.left(head.indexOf("\r\n")).split(' ');
      Request request{request_line.value(0).toStdString(), request_line.value(1).toStdString(),
                      Header(head, "content-type"), buffer.mid(head_end + 4, length).toStdString()};
      buffer.remove(0, head_end + 4 + length);
      requests.push_back(request);
      Answer answer;
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      } else if (!statuses.empty()) {
        answer.status = statuses.front();
        statuses.pop_front();
      }
      if (answer.status == 0) continue;
      if (answer.status / 100 == 2) accepted.push_back(request.body);
      if (answer.body == Body::kStoreAndStall) continue;
      const qint64 body_length = answer.body == Body::kTrickle ? kTrickleLength
                                 : answer.body == Body::kHuge  ? kHugeLength
                                                               : 0;
      QByteArray answer_head =
          "HTTP/1.1 " + QByteArray::number(answer.status) + " " + Reason(answer.status) + "\r\n";
      if (!answer.location.empty()) {
        answer_head += "Location: " + QByteArray::fromStdString(answer.location) + "\r\n";
      }
      const bool chunked = answer.body == Body::kHugeChunked;
      socket->write(answer_head +
                    (chunked ? QByteArray("Transfer-Encoding: chunked")
                             : "Content-Length: " + QByteArray::number(body_length)) +
                    "\r\n\r\n");
      if (answer.body == Body::kTrickle) Trickle(socket);
      if (answer.body == Body::kHuge || chunked) Flood(socket, chunked);
    }
  }

  static void Trickle(QTcpSocket* socket) {
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qint64>(0);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent] {
      socket->write("x");
      if (++*sent == kTrickleLength) timer->stop();
    });
    timer->start(kTrickleEveryMs);
  }

  // Keeps a megabyte queued while the client reads, until the gigabyte is out or it leaves.
  void Flood(QTcpSocket* socket, bool chunked) {
    auto left = std::make_shared<qint64>(kHugeLength);
    const QByteArray block(1 << 16, 'z');
    auto top_up = [this, socket, left, block, chunked] {
      while (*left > 0 && socket->bytesToWrite() < (1 << 20)) {
        const qint64 n = std::min<qint64>(*left, block.size());
        if (chunked) socket->write(QByteArray::number(n, 16) + "\r\n");
        socket->write(block.constData(), n);
        if (chunked) socket->write(*left == n ? "\r\n0\r\n\r\n" : "\r\n");
        *left -= n;
        huge_bytes_written += n;
      }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, top_up);
    top_up();
  }

  static QByteArray Reason(int status) {
    switch (status) {
      case 200:
        return "OK";
      case 201:
        return "Created";
      case 301:
        return "Moved Permanently";
      case 302:
        return "Found";
      case 400:
        return "Bad Request";
      case 503:
        return "Service Unavailable";
      default:
        return "Status";
    }
  }

  // Declared first, so that it outlives the connections the server takes down with it.
  std::map<QTcpSocket*, QByteArray> buffers_;
  std::unique_ptr<QTcpServer> server_;
};

}  // namespace test_support
