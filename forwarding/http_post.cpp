#include "forwarding/http_post.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "forwarding/tcp_connect.hpp"

namespace forwarding {

namespace {

using Clock = SteadyClock;

class Socket final {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

HttpAnswer NoAnswer(std::string reason, bool timed_out = false) {
  HttpAnswer answer;
  answer.reason = std::move(reason);
  answer.timed_out = timed_out;
  return answer;
}

// What is left to send of the request: its head, then its body.
struct Outgoing {
  std::string_view head;
  std::string_view body;
  bool Done() const { return head.empty() && body.empty(); }
};

// Sends what the socket takes now; false with errno set when the connection failed.
bool SendSome(int fd, Outgoing& outgoing) {
  while (!outgoing.Done()) {
    std::string_view& part = outgoing.head.empty() ? outgoing.body : outgoing.head;
    const ssize_t sent = ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      part.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else {
      return sent < 0 && errno == EAGAIN;
    }
  }
  return true;
}

// Feeds the reader what the socket holds now; 0 while the answer may go on, else the errno of a
// failed connection, or -1 when the answer ended (read whole, cut at the bound, or closed).
int ReceiveSome(int fd, HttpAnswerReader& reader) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) {
      if (reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got))) !=
          HttpAnswerReader::Progress::kReading) {
        return -1;
      }
    } else if (got == 0) {
      reader.Close();
      return -1;
    } else if (errno == EINTR) {
      continue;
    } else if (errno == EAGAIN) {
      return 0;
    } else {
      // A reset after the answer came ends it as a close would.
      const int error = errno;
      reader.Close();
      return error;
    }
  }
}

// Reads "host[:port][/path][?query]", what follows the scheme.
std::string ParseAuthorityAndTarget(std::string_view url, int default_port, HttpUrl& parsed) {
  const auto path_start = url.find_first_of("/?");
  std::string_view authority = url.substr(0, path_start);
  parsed.target = path_start == std::string_view::npos ? "/" : std::string(url.substr(path_start));
  if (parsed.target.front() == '?') parsed.target.insert(0, "/");
  if (authority.find('@') != std::string_view::npos) {
    return "user and password in the URL are not supported: use the token";
  }
  parsed.port = default_port;
  const auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    int port = 0;
    const std::string_view digits = authority.substr(colon + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) {
      return "bad port in the URL";
    }
    parsed.port = port;
    authority = authority.substr(0, colon);
  }
  if (authority.starts_with("[") && authority.ends_with("]")) {
    authority = authority.substr(1, authority.size() - 2);
  }
  if (authority.empty()) return "no host in the URL";
  parsed.host = std::string(authority);
  return {};
}

}  // namespace

std::string ParseHttpUrl(std::string_view url, HttpUrl& parsed) {
  if (url.starts_with("https://")) {
    return "https is not supported here: give an http:// URL (a local TLS proxy for a remote "
           "server)";
  }
  if (!url.starts_with("http://")) return "not an http:// URL";
  parsed.tls = false;
  return ParseAuthorityAndTarget(url.substr(7), 80, parsed);
}

std::string ParseWebUrl(std::string_view url, HttpUrl& parsed) {
  parsed.tls = url.starts_with("https://");
  if (parsed.tls) return ParseAuthorityAndTarget(url.substr(8), 443, parsed);
  if (!url.starts_with("http://")) return "not an http:// or https:// URL";
  return ParseAuthorityAndTarget(url.substr(7), 80, parsed);
}

HttpAnswer HttpPost(const HttpUrl& url, std::string_view body,
                    const std::vector<std::string>& headers, std::chrono::milliseconds timeout,
                    std::size_t body_limit) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string error;
  const Socket socket(ConnectTcp(url.host, url.port, deadline, error));
  if (socket.fd() < 0) return NoAnswer(error, error == kConnectTimedOut);

  std::string request =
      "POST " + url.target + " HTTP/1.1\r\nHost: " + url.host + ":" + std::to_string(url.port) +
      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  for (const std::string& header : headers) request += header + "\r\n";
  request += "\r\n";
  Outgoing outgoing{request, body};
  HttpAnswerReader reader(body_limit);
  int send_error = 0;
  int receive_error = 0;
  bool ended = false;
  bool timed_out = false;
  // The answer is read while the request goes out: a server may answer (and close) before it
  // read the whole body, and what it said is in the receive buffer even after a reset.
  while (!ended) {
    const bool sending = send_error == 0 && !outgoing.Done();
    if (!WaitForSocket(socket.fd(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)),
                       deadline)) {
      timed_out = true;
      break;
    }
    if (sending && !SendSome(socket.fd(), outgoing)) send_error = errno;
    receive_error = ReceiveSome(socket.fd(), reader);
    ended = receive_error != 0;
  }
  if (reader.HasStatus()) {
    HttpAnswer answer;
    answer.status = reader.Status();
    answer.reason = reader.Reason();
    answer.body = reader.Body();
    answer.body_cut = reader.Now() == HttpAnswerReader::Progress::kBoundReached;
    return answer;
  }
  if (timed_out) return NoAnswer("no answer in time", true);
  if (send_error != 0) return NoAnswer(std::strerror(send_error));
  if (receive_error > 0) return NoAnswer(std::strerror(receive_error));
  return NoAnswer(reader.Error());
}

}  // namespace forwarding
