#pragma once
// A blocking HTTP/1.1 GET over plain TCP or TLS, for the clients of remote services that the
// batch (which links no Qt) and the threads of the window and the recorder call: SatNOGS DB's
// API (satnogs_db_fetch.hpp). One request per connection ("Connection: close"); the answer read
// by HttpAnswerReader with the caller's bound on the body, and the head's `Link` and
// `Retry-After` kept. https:// verifies the server's certificate against the system's CAs
// (OpenSSL's default paths, so SSL_CERT_FILE and SSL_CERT_DIR choose others) and its host name;
// an unverified server gets no request at all.
//   HttpGet(https://db.satnogs.org/api/tle/?norad_cat_id=99001, {"Authorization: Token x"}, 30 s)
//     => {200, "OK", "[{\"tle0\": ...}]", link ""}
//     => {0, "certificate verify failed: self-signed certificate"}   before anything was sent
//     => {429, "Too Many Requests", ..., retry_after "30"}

#include <chrono>
#include <string>
#include <vector>

#include "forwarding/http_post.hpp"

namespace forwarding {

// The POST's answer, and what a client of a paged API needs of the head besides.
struct HttpGetAnswer : HttpAnswer {
  bool body_whole = false;  // the body arrived to its end as the head announced it
  std::string link;         // the `Link` header, "" when none
  std::string retry_after;  // the `Retry-After` header, "" when none
};

// `url` from ParseWebUrl. `headers` are whole lines without their line end; a secret in one is
// sent and never appears in the answer's texts. The request, connection and TLS handshake
// included, ends after `timeout` at the latest.
HttpGetAnswer HttpGet(const HttpUrl& url, const std::vector<std::string>& headers,
                      std::chrono::milliseconds timeout, std::size_t body_limit);

}  // namespace forwarding
