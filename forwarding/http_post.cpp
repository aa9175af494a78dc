#include "forwarding/http_post.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace forwarding {

namespace {

using Clock = std::chrono::steady_clock;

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

int MillisLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Waits for `events` on `fd` until the deadline; whether they came.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, MillisLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

HttpAnswer NoAnswer(std::string reason, bool timed_out = false) {
  HttpAnswer answer;
  answer.reason = std::move(reason);
  answer.timed_out = timed_out;
  return answer;
}

// Connects to one of the host's addresses, non-blocking so the deadline holds.
int Connect(const HttpUrl& url, Clock::time_point deadline, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(url.port);
  if (const int code = ::getaddrinfo(url.host.c_str(), port.c_str(), &hints, &found); code != 0) {
    error = std::string("cannot resolve ") + url.host + ": " + ::gai_strerror(code);
    return -1;
  }
  error = "no address for " + url.host;
  int connected = -1;
  for (addrinfo* address = found; address != nullptr && connected < 0; address = address->ai_next) {
    const int fd =
        ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) continue;
    int result = ::connect(fd, address->ai_addr, address->ai_addrlen);
    if (result != 0 && errno == EINPROGRESS) {
      if (!WaitFor(fd, POLLOUT, deadline)) {
        error = "connection timed out";
        ::close(fd);
        continue;
      }
      int so_error = 0;
      socklen_t length = sizeof so_error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &length);
      result = so_error == 0 ? 0 : -1;
      errno = so_error;
    }
    if (result == 0) {
      connected = fd;
    } else {
      error = std::strerror(errno);
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  return connected;
}

bool SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The status line, "HTTP/1.1 400 Bad Request".
bool ReadStatus(std::string_view line, HttpAnswer& answer) {
  if (!line.starts_with("HTTP/") || line.size() < 12 || line[8] != ' ') return false;
  int status = 0;
  const auto [end, ec] = std::from_chars(line.data() + 9, line.data() + 12, status);
  if (ec != std::errc() || end != line.data() + 12) return false;
  answer.status = status;
  answer.reason = line.size() > 13 ? std::string(line.substr(13)) : std::string();
  return true;
}

// Undoes "Transfer-Encoding: chunked" as far as the body was read.
std::string Unchunked(std::string_view body) {
  std::string plain;
  while (!body.empty()) {
    const auto line_end = body.find("\r\n");
    if (line_end == std::string_view::npos) break;
    std::size_t size = 0;
    std::from_chars(body.data(), body.data() + line_end, size, 16);
    body.remove_prefix(line_end + 2);
    if (size == 0) break;
    plain.append(body.substr(0, size));
    body.remove_prefix(std::min(body.size(), size + 2));
  }
  return plain;
}

}  // namespace

std::string ParseHttpUrl(std::string_view url, HttpUrl& parsed) {
  if (url.starts_with("https://")) {
    return "https is not supported here: give an http:// URL (a local TLS proxy for a remote "
           "server)";
  }
  if (!url.starts_with("http://")) return "not an http:// URL";
  url.remove_prefix(7);
  const auto path_start = url.find_first_of("/?");
  std::string_view authority = url.substr(0, path_start);
  parsed.target = path_start == std::string_view::npos ? "/" : std::string(url.substr(path_start));
  if (parsed.target.front() == '?') parsed.target.insert(0, "/");
  if (authority.find('@') != std::string_view::npos) {
    return "user and password in the URL are not supported: use the token";
  }
  parsed.port = 80;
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

HttpAnswer HttpPost(const HttpUrl& url, std::string_view body,
                    const std::vector<std::string>& headers, std::chrono::milliseconds timeout,
                    std::size_t body_limit) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::string error;
  const Socket socket(Connect(url, deadline, error));
  if (socket.fd() < 0) return NoAnswer(error, error == "connection timed out");

  std::string request =
      "POST " + url.target + " HTTP/1.1\r\nHost: " + url.host + ":" + std::to_string(url.port) +
      "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  for (const std::string& header : headers) request += header + "\r\n";
  request += "\r\n";
  if (!SendAll(socket.fd(), request, deadline) || !SendAll(socket.fd(), body, deadline)) {
    return NoAnswer(MillisLeft(deadline) == 0 ? "no answer in time" : std::strerror(errno),
                    MillisLeft(deadline) == 0);
  }

  std::string reply;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    if (got > 0) {
      if (reply.size() < body_limit + 16384) reply.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) break;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return NoAnswer(std::strerror(errno));
    if (!WaitFor(socket.fd(), POLLIN, deadline)) {
      // A status line that came already decides (the rest of the body says nothing more).
      if (reply.find("\r\n\r\n") != std::string::npos) break;
      return NoAnswer("no answer in time", true);
    }
  }
  HttpAnswer answer;
  const auto line_end = reply.find("\r\n");
  if (line_end == std::string::npos ||
      !ReadStatus(std::string_view(reply).substr(0, line_end), answer)) {
    return NoAnswer(reply.empty() ? "connection closed without an answer" : "not an HTTP answer");
  }
  const auto head_end = reply.find("\r\n\r\n");
  if (head_end != std::string::npos) {
    std::string head = reply.substr(0, head_end);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    answer.body = reply.substr(head_end + 4);
    if (head.find("transfer-encoding: chunked") != std::string::npos) {
      answer.body = Unchunked(answer.body);
    }
    if (answer.body.size() > body_limit) answer.body.resize(body_limit);
  }
  return answer;
}

}  // namespace forwarding
