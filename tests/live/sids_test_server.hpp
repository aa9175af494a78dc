#pragma once
// A SiDS server for tests: listens on 127.0.0.1 on a port the system picks (or a given one),
// reads HTTP requests (several per connection, bodies by Content-Length) and answers each with
// the next scripted status, 200 once the script is used up. A scripted 0 takes the request and
// never answers it. Every request read is kept, and the forms of those answered 2xx.

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>
#include <map>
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

  SidsTestServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          buffers_.erase(socket);
          socket->deleteLater();
        });
      }
    });
  }

  quint16 Listen(quint16 port = 0) {
    return server_.listen(QHostAddress::LocalHost, port) ? server_.serverPort() : 0;
  }

  std::deque<int> statuses;
  std::vector<Request> requests;
  std::vector<std::string> accepted;  // forms answered 2xx, in order

  // The frame fields of the accepted forms, each with how often it was accepted.
  std::map<std::string, int> AcceptedFrames() const {
    std::map<std::string, int> frames;
    for (const std::string& form : accepted) ++frames[forwarding::FormField(form, "frame")];
    return frames;
  }

 private:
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
      const int status = statuses.empty() ? 200 : statuses.front();
      if (!statuses.empty()) statuses.pop_front();
      if (status == 0) continue;
      if (status / 100 == 2) accepted.push_back(request.body);
      socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + Reason(status) +
                    "\r\nContent-Length: 0\r\n\r\n");
    }
  }

  static QByteArray Reason(int status) {
    switch (status) {
      case 200:
        return "OK";
      case 201:
        return "Created";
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
  QTcpServer server_;
};

}  // namespace test_support
