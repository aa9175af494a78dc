#pragma once
// WebServer: the web view's HTTP server on Qt HTTP Server, for the window and the recorder
// alike (no widgets). Each request becomes a WebRequest, the Answerer (web_content.hpp in the
// programs, a lambda in the tests) gives the WebAnswer, and the server sends it back.
//   GET /api/status HTTP/1.1  =>  Answerer({"GET", "/api/status", {}, ""})  =>  200 + its body
// A HEAD request gets the headers and the length of the Answerer's answer, without its body.
// Keep-alive as HTTP/1.1 has it; "Connection: close" (or HTTP/1.0) closes after the answer.
// It faces a network, so every connection is bounded (WebServerLimits) and nothing it does
// waits: the recorder captures beacons on the same event loop.
//   - at most max_connections at once; one more is answered 503 and closed at once
//   - a request's head (request line and headers) at most max_head_bytes and max_header_lines,
//     its URL at most max_target_bytes: else 431 or 414 and the connection closes
//   - a request must be complete within `deadline` of the connection's start or of its last
//     answer, or the connection closes: a client that sends a byte a second is closed then
//   - a connection that sends nothing for `idle` after its start or its last answer closes
//     (a browser opens a new one when it asks again), without a notice
//   - a client that does not read its answers is dropped once more than max_unsent_bytes wait
//     for it, or at the deadline when nothing it was sent moves
// The Notice lines say where it listens and what it refused, at most one line a minute about
// refusals after the first; never a token, never a request's URL or headers.

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "web/web_request.hpp"

namespace web {

struct WebServerLimits {
  int max_connections = 256;
  std::size_t max_head_bytes = 64 * 1024;
  std::size_t max_target_bytes = 8 * 1024;
  int max_header_lines = 100;
  std::chrono::milliseconds deadline{10'000};
  std::chrono::milliseconds idle{5'000};
  std::int64_t max_unsent_bytes = std::int64_t{1} << 20;
};

class WebServer final : public QObject {
  Q_OBJECT

 public:
  using Answerer = std::function<WebAnswer(const WebRequest&)>;

  explicit WebServer(Answerer answer, WebServerLimits limits = {}, QObject* parent = nullptr);
  // Open connections close with the server, silently.
  ~WebServer() override;

  // Listens on `address` (an IP address or "localhost"):`port`, 0 letting the system choose.
  // "" or why it cannot ("cannot serve the web view on 127.0.0.1:8080: address in use").
  std::string Listen(const std::string& address, std::uint16_t port);
  // "127.0.0.1:8080" as listened on; "" before.
  std::string Address() const;
  int Connections() const;

  struct Impl;

 signals:
  void Notice(const std::string& line);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace web
