#pragma once
// HTTP/1.1 on the wire for the web server, Qt-free: the head of a request read piece by piece
// as it arrives, within bounds, and an answer as the bytes that are sent.
//   "GET /api/series?channel=Battery%20Volt HTTP/1.1\r\nAuthorization: Bearer s3\r\n\r\n"
//     => complete: {"GET", "/api/series", {{"channel", "Battery Volt"}}, "Bearer s3"}
//   "GET /" + 1 MB of "a"                       => refused 414 before the line ends
//   "GET / HTTP/1.1\r\n" + 10,000 header lines  => refused 431 at the 101st
//   "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\n"  => refused 413: nothing here takes a body
// The view is read-only and its requests are small, so the rules are narrower than HTTP's:
// no body, no line folding, no upgrade, one request at a time (pipelining refused), HTTP/1.0
// and 1.1 only. The server answers a refusal itself and closes the connection.

#include <cstddef>
#include <string>
#include <string_view>

#include "web/web_request.hpp"

namespace web {

struct HeadLimits {
  std::size_t max_bytes = 64 * 1024;        // request line and headers together
  std::size_t max_target_bytes = 8 * 1024;  // the request line's URL
  int max_header_lines = 100;
};

class RequestHeadReader final {
 public:
  enum class State { kReading, kComplete, kRefused };

  explicit RequestHeadReader(HeadLimits limits = {}) : limits_(limits) {}

  // Takes the bytes that arrived next; the state after them.
  State Feed(std::string_view bytes);
  State state() const { return state_; }

  // When complete: the request, its path and query percent-decoded.
  const WebRequest& request() const { return request_; }
  // When complete: whether the client asked to close after the answer ("Connection: close",
  // or HTTP/1.0 without "Connection: keep-alive").
  bool close_after_answer() const { return close_; }
  // When refused: the status (400, 405, 413, 414, 431) and the reason, for the answer.
  int refusal_status() const { return refusal_status_; }
  const std::string& refusal_reason() const { return refusal_reason_; }

  // After the answer: ready for the connection's next request.
  void Reset();

 private:
  void Line(std::string_view line);
  void RequestLine(std::string_view line);
  void HeaderLine(std::string_view line);
  void Refuse(int status, std::string reason);

  HeadLimits limits_;
  State state_ = State::kReading;
  std::string line_;  // the line being received, without its end
  std::size_t bytes_ = 0;
  int header_lines_ = 0;
  bool have_request_line_ = false;
  bool http10_ = false;
  bool keep_alive_ = false;
  bool close_ = false;
  bool seen_content_length_ = false;
  WebRequest request_;
  int refusal_status_ = 0;
  std::string refusal_reason_;
};

// The request target ("/api/series?satellite=ORVANIX&channel=Battery%20Volt") split into its
// percent-decoded path and query pairs, in order; "+" in the query is a blank (form encoding:
// "channel=Battery+Volt"), "%2B" a "+"; a pair without "=" has the value "". The method and the
// Authorization value are taken as they are.
WebRequest RequestFromTarget(std::string method, std::string_view target,
                             std::string authorization);

// The answer as sent: status line, Content-Type, Content-Length, the answer's headers,
// "Connection: close" when `close`, then the body unless `head_only` (HEAD: the length the
// GET's body would have, no body).
std::string AnswerBytes(const WebAnswer& answer, bool head_only, bool close);

// A refusal's answer: {"error": "<reason>"}, with "Connection: close".
WebAnswer RefusalAnswer(int status, const std::string& reason);

}  // namespace web
