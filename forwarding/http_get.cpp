#include "forwarding/http_get.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "forwarding/tcp_connect.hpp"

namespace forwarding {

namespace {

HttpGetAnswer NoAnswer(std::string reason, bool timed_out = false) {
  HttpGetAnswer answer;
  answer.reason = std::move(reason);
  answer.timed_out = timed_out;
  return answer;
}

struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};

// One connection, plain or TLS: bytes out and in within the deadline. An operation that fails
// leaves its reason in error_.
class Connection final {
 public:
  Connection(int fd, SteadyClock::time_point deadline) : fd_(fd), deadline_(deadline) {}
  ~Connection() {
    if (ssl_) SSL_shutdown(ssl_.get());
    ssl_.reset();
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool StartTls(const std::string& host);
  bool SendAll(std::string_view bytes);
  // The next bytes: >0 their count, 0 the server closed, -1 failed (error_ says why).
  long Receive(char* buffer, std::size_t size);
  const std::string& Error() const { return error_; }
  bool TimedOut() const { return timed_out_; }

 private:
  // Waits as the last TLS operation asked; false when the deadline passed.
  bool WaitAsAsked(int ssl_error);
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  int fd_;
  SteadyClock::time_point deadline_;
  std::unique_ptr<SSL_CTX, SslFree> context_;
  std::unique_ptr<SSL, SslFree> ssl_;
  std::string error_;
  bool timed_out_ = false;
};

std::string SslErrorText() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "TLS failed";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

bool Connection::WaitAsAsked(int ssl_error) {
  const short events = ssl_error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
  if (WaitForSocket(fd_, events, deadline_)) return true;
  timed_out_ = true;
  return Fail("no answer in time");
}

bool Connection::StartTls(const std::string& host) {
  context_.reset(SSL_CTX_new(TLS_client_method()));
  if (!context_) return Fail(SslErrorText());
  SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
  // The system's CAs, or those SSL_CERT_FILE / SSL_CERT_DIR name.
  SSL_CTX_set_default_verify_paths(context_.get());
  SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
  // A server that closes without close_notify ends its body as a plain close would; the
  // answer reader decides whether the body was whole.
  SSL_CTX_set_options(context_.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  ssl_.reset(SSL_new(context_.get()));
  if (!ssl_ || SSL_set_fd(ssl_.get(), fd_) != 1) return Fail(SslErrorText());
  // An address is checked against the certificate's IP names, a host name against its DNS
  // names (and told to the server, which may serve several).
  X509_VERIFY_PARAM* checks = SSL_get0_param(ssl_.get());
  if (X509_VERIFY_PARAM_set1_ip_asc(checks, host.c_str()) != 1) {
    ERR_clear_error();
    if (SSL_set1_host(ssl_.get(), host.c_str()) != 1 ||
        SSL_set_tlsext_host_name(ssl_.get(), host.c_str()) != 1) {
      return Fail(SslErrorText());
    }
  }
  for (;;) {
    const int result = SSL_connect(ssl_.get());
    if (result == 1) return true;
    const int code = SSL_get_error(ssl_.get(), result);
    if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) {
      if (!WaitAsAsked(code)) return false;
      continue;
    }
    const long verified = SSL_get_verify_result(ssl_.get());
    ssl_.reset();
    if (verified != X509_V_OK) {
      ERR_clear_error();
      return Fail(std::string("certificate verify failed: ") +
                  X509_verify_cert_error_string(verified));
    }
    return Fail(code == SSL_ERROR_SYSCALL && errno != 0 ? std::strerror(errno) : SslErrorText());
  }
}

bool Connection::SendAll(std::string_view bytes) {
  while (!bytes.empty()) {
    if (ssl_) {
      std::size_t sent = 0;
      const int result = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &sent);
      if (result == 1) {
        bytes.remove_prefix(sent);
        continue;
      }
      const int code = SSL_get_error(ssl_.get(), result);
      if (code != SSL_ERROR_WANT_READ && code != SSL_ERROR_WANT_WRITE) {
        return Fail(code == SSL_ERROR_SYSCALL ? std::strerror(errno) : SslErrorText());
      }
      if (!WaitAsAsked(code)) return false;
      continue;
    }
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && errno == EAGAIN) {
      if (!WaitAsAsked(SSL_ERROR_WANT_WRITE)) return false;
    } else if (!(sent < 0 && errno == EINTR)) {
      return Fail(sent < 0 ? std::strerror(errno) : "connection closed");
    }
  }
  return true;
}

long Connection::Receive(char* buffer, std::size_t size) {
  for (;;) {
    if (ssl_) {
      std::size_t got = 0;
      const int result = SSL_read_ex(ssl_.get(), buffer, size, &got);
      if (result == 1) return static_cast<long>(got);
      const int code = SSL_get_error(ssl_.get(), result);
      if (code == SSL_ERROR_ZERO_RETURN) return 0;
      if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) {
        if (!WaitAsAsked(code)) return -1;
        continue;
      }
      Fail(code == SSL_ERROR_SYSCALL && errno != 0 ? std::strerror(errno) : SslErrorText());
      return -1;
    }
    const ssize_t got = ::recv(fd_, buffer, size, 0);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      if (!WaitAsAsked(SSL_ERROR_WANT_READ)) return -1;
      continue;
    }
    Fail(std::strerror(errno));
    return -1;
  }
}

std::string RequestHead(const HttpUrl& url, const std::vector<std::string>& headers) {
  const bool usual_port = url.port == (url.tls ? 443 : 80);
  std::string head = "GET " + url.target + " HTTP/1.1\r\nHost: " + url.host +
                     (usual_port ? "" : ":" + std::to_string(url.port)) +
                     "\r\nConnection: close\r\nAccept: application/json\r\n"
                     "User-Agent: tlm-decoder\r\n";
  for (const std::string& header : headers) head += header + "\r\n";
  head += "\r\n";
  return head;
}

}  // namespace

HttpGetAnswer HttpGet(const HttpUrl& url, const std::vector<std::string>& headers,
                      std::chrono::milliseconds timeout, std::size_t body_limit) {
  const SteadyClock::time_point deadline = SteadyClock::now() + timeout;
  std::string error;
  const int fd = ConnectTcp(url.host, url.port, deadline, error);
  if (fd < 0) return NoAnswer(error, error == kConnectTimedOut);
  Connection connection(fd, deadline);
  if (url.tls && !connection.StartTls(url.host)) {
    return NoAnswer(connection.Error(), connection.TimedOut());
  }
  std::string request = RequestHead(url, headers);
  const bool sent = connection.SendAll(request);
  std::fill(request.begin(), request.end(), '\0');  // the token leaves no copy behind
  if (!sent) return NoAnswer(connection.Error(), connection.TimedOut());

  HttpAnswerReader reader(body_limit);
  char buffer[65536];
  bool failed = false;
  while (reader.Now() == HttpAnswerReader::Progress::kReading) {
    const long got = connection.Receive(buffer, sizeof buffer);
    if (got > 0) {
      reader.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    } else {
      failed = got < 0;
      reader.Close();
    }
  }
  if (!reader.HasStatus() || (failed && !reader.HeadRead())) {
    if (connection.TimedOut()) return NoAnswer("no answer in time", true);
    return NoAnswer(failed ? connection.Error() : reader.Error());
  }
  HttpGetAnswer answer;
  answer.status = reader.Status();
  answer.reason = reader.Reason();
  answer.body = reader.Body();
  answer.body_cut = reader.Now() == HttpAnswerReader::Progress::kBoundReached;
  answer.body_whole = reader.Now() == HttpAnswerReader::Progress::kComplete && !failed;
  answer.timed_out = connection.TimedOut();
  answer.link = reader.Header("link");
  answer.retry_after = reader.Header("retry-after");
  if (failed && !answer.body_whole) answer.reason = connection.Error();
  return answer;
}

}  // namespace forwarding
