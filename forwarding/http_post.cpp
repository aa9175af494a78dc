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
    if (!WaitFor(socket.fd(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), deadline)) {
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
