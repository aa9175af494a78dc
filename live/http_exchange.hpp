#pragma once
// HttpExchange: one HTTP/1.1 POST on Qt's sockets, asynchronous, for the SiDS sender: a
// QTcpSocket for http://, a QSslSocket for https:// (the server's certificate and host name
// verified as Qt does by default). The answer is read by forwarding's HttpAnswerReader as it
// arrives, so at most the body limit of it is ever held, whatever its framing; the connection
// is closed as soon as the answer ended or went beyond the limit, and the status still decides.
// The whole exchange (connect, send, answer) has one deadline. Redirects are not followed: a
// 3xx is an answer like any other, with its Location. A user name and password in the URL go
// out as Basic authorization.
//   POST https://db.example/api/telemetry/, form "a=1"
//     => "POST /api/telemetry/ HTTP/1.1\r\nHost: db.example\r\nUser-Agent: ...\r\n
//         Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n
//         Connection: close\r\n\r\na=1"
//     <= "HTTP/1.1 201 Created\r\n..." => Ended(), Result() {201, "Created"}

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <string>

#include "forwarding/http_answer_reader.hpp"

class QTcpSocket;

namespace live {

struct HttpResult {
  int status = 0;          // 0: no answer
  std::string reason;      // the status line's text, or why no answer came
  std::string location;    // a redirect's Location
  std::string body;        // at most the body limit of it
  bool timed_out = false;  // the deadline ended it before a status came
};

class HttpExchange final : public QObject {
  Q_OBJECT

 public:
  // Starts at once; Ended comes exactly once, never from inside this constructor.
  HttpExchange(const QUrl& url, const QByteArray& content_type, const QByteArray& body,
               const QByteArray& user_agent, std::chrono::milliseconds timeout,
               std::size_t body_limit = forwarding::kHttpBodyLimit, QObject* parent = nullptr);
  ~HttpExchange() override;

  const HttpResult& Result() const { return result_; }

 signals:
  void Ended();

 private:
  void OnConnected();
  void OnReadable();
  void OnClosed();
  void OnError();
  void Finish();

  QByteArray request_;
  std::unique_ptr<QTcpSocket> socket_;
  QTimer deadline_;
  forwarding::HttpAnswerReader reader_;
  std::string error_;
  HttpResult result_;
  bool ended_ = false;
};

}  // namespace live
