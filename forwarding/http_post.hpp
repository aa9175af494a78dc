#pragma once
// A blocking HTTP/1.1 POST over plain TCP, for the outbox's threads (which may wait) and the
// batch (which links no Qt): one request per connection ("Connection: close"), the answer read
// by HttpAnswerReader (http_answer_reader.hpp) while the request is still being sent, so an
// answer that comes early (a server refusing before it read the body, then resetting the
// connection) is read and reported all the same. At most the limit's bytes of the body are kept:
// the connection is closed there, and the status still decides. Only http:// URLs: an https:// one
// is refused with a reason, so a station that needs TLS puts a local proxy (or InfluxDB's own http
// listener) in front.
//   HttpPost("http://127.0.0.1:8086/write?db=tlm&precision=ms", body, {"Authorization: Token x"})
//     => {204, "No Content", ""}       or {0, "Connection refused"} when no server answers
//     => {400, "Bad Request", "{\"error\":\"partial write: field type conflict ...\"}"}

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "forwarding/http_answer_reader.hpp"

namespace forwarding {

struct HttpUrl {
  std::string host;
  int port = 80;
  std::string target;  // path and query, "/write?db=tlm"
  bool tls = false;    // https:// (http_get.hpp only)
};

// Reads "http://host[:port][/path][?query]"; "" when it reads, else why not.
std::string ParseHttpUrl(std::string_view url, HttpUrl& parsed);
// The same, https:// too (port 443 unless given), for the clients that speak TLS.
std::string ParseWebUrl(std::string_view url, HttpUrl& parsed);

struct HttpAnswer {
  int status = 0;      // 0: no answer
  std::string reason;  // the status line's text, or why no answer came
  std::string body;    // at most the limit's bytes of it
  bool timed_out = false;
  bool body_cut = false;  // the body went on beyond the limit; `body` holds its first bytes
};

// `headers` are whole lines without their line end. The request, connection included, ends
// after `timeout` at the latest.
HttpAnswer HttpPost(const HttpUrl& url, std::string_view body,
                    const std::vector<std::string>& headers, std::chrono::milliseconds timeout,
                    std::size_t body_limit = kHttpBodyLimit);

}  // namespace forwarding
