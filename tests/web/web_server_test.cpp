// The web server for real, on 127.0.0.1 with a port the system picks and a small answerer of the
// test's own: what a request becomes, what goes back, and the bounds under hostile clients (a
// storm of connections, huge heads, a client that dribbles, one that never reads, a steady
// 1,000 requests a second) while the event loop it shares with the recorder keeps running.
// Clients are plain POSIX sockets: non-blocking ones driven from the test's event loop, blocking
// ones on a thread of their own for the steady load.

#include "web/web_server.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>

#include "tests/live/live_test_support.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::RunEventsUntil;

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// One answer at the start of `bytes` ("" while it is not all there): its head and body.
std::string FirstAnswer(const std::string& bytes, bool head_only = false) {
  const auto end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return {};
  std::size_t length = 0;
  const auto field = bytes.find("Content-Length: ");
  if (!head_only && field != std::string::npos && field < end) {
    length = std::stoul(bytes.substr(field + 16));
  }
  if (bytes.size() < end + 4 + length) return {};
  return bytes.substr(0, end + 4 + length);
}

// A non-blocking client driven from the event loop: Poll() sends what waits and reads what came.
class Client final {
 public:
  explicit Client(std::uint16_t port, bool reads = true) : reads_(reads) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (!reads) {
      const int small = 4096;
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    const sockaddr_in address = Loopback(port);
    ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  ~Client() { ::close(fd_); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void Send(std::string bytes) {
    out_.erase(0, sent_);
    sent_ = 0;
    if (out_.empty()) {
      out_ = std::move(bytes);  // a big request is not copied again
    } else {
      out_ += bytes;
    }
    Poll();
  }

  void Poll() {
    while (sent_ < out_.size() && !closed_) {
      const ssize_t n = ::send(fd_, out_.data() + sent_, out_.size() - sent_, MSG_NOSIGNAL);
      if (n > 0) {
        sent_ += static_cast<std::size_t>(n);
      } else if (errno == EAGAIN || errno == ENOTCONN || errno == EINTR) {
        break;
      } else {
        closed_ = true;
      }
    }
    while (reads_ && !closed_) {
      char buffer[65536];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n > 0) {
        in_.append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        break;
      } else {
        closed_ = true;  // the end, or a reset
      }
    }
    pollfd state{fd_, POLLRDHUP, 0};
    if (!closed_ && ::poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR)) != 0) {
      closed_ = true;
    }
    if (!reads_ && (state.revents & POLLRDHUP) != 0) closed_ = true;
  }

  bool Closed() {
    Poll();
    return closed_;
  }
  // The first whole answer, taken from what was read; "" while there is none.
  std::string TakeAnswer(bool head_only = false) {
    Poll();
    std::string answer = FirstAnswer(in_, head_only);
    in_.erase(0, answer.size());
    return answer;
  }
  const std::string& Received() const { return in_; }

 private:
  int fd_ = -1;
  bool reads_;
  bool closed_ = false;
  std::string out_;
  std::size_t sent_ = 0;
  std::string in_;
};

class WebServing : public testing::Test {
 protected:
  void Start(web::WebServerLimits limits = {}) {
    server_ = std::make_unique<web::WebServer>(
        [this](const web::WebRequest& request) {
          requests_.push_back(request);
          return answer_(request);
        },
        limits);
    QObject::connect(server_.get(), &web::WebServer::Notice,
                     [this](const std::string& line) { notices_.push_back(line); });
    ASSERT_EQ(server_->Listen("127.0.0.1", 0), "");
    const std::string address = server_->Address();
    port_ = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
  }

  bool NoticeHas(const std::string& part) const {
    return std::any_of(notices_.begin(), notices_.end(),
                       [&](const std::string& line) { return line.find(part) != line.npos; });
  }
  std::string Notices() const {
    std::string all;
    for (const std::string& line : notices_) all += line + "\n";
    return all;
  }

  // A request on a connection of its own: the whole answer, or "" when none came.
  std::string Fetch(const std::string& path) {
    Client client(port_);
    client.Send("GET " + path + " HTTP/1.1\r\nHost: station\r\n\r\n");
    std::string answer;
    RunEventsUntil([&] { return !(answer = client.TakeAnswer()).empty() || client.Closed(); });
    return answer;
  }

  bool AllClosed() {
    return RunEventsUntil([this] { return server_->Connections() == 0; });
  }

  std::function<web::WebAnswer(const web::WebRequest&)> answer_ = [](const web::WebRequest& r) {
    return web::WebAnswer{200, "application/json", "{\"path\": \"" + r.path + "\"}", {}};
  };
  std::unique_ptr<web::WebServer> server_;
  std::uint16_t port_ = 0;
  std::vector<web::WebRequest> requests_;
  std::vector<std::string> notices_;
};

struct Exchange {
  const char* name;
  std::string request;  // sent in two pieces, the loop run between them
  web::WebRequest read;
  std::string status_line;
};

// Every request of one keep-alive connection reaches the answerer as it was meant, however it
// was cut on the way, and its answer comes back whole; the token is in no notice.
TEST_F(WebServing, RequestsReachTheAnswererAsSentAndTheirAnswersComeBack) {
  answer_ = [](const web::WebRequest& request) {
    web::WebAnswer answer{200, "application/json", "{\"n\": " + request.path + "}", {}};
    if (request.authorization.empty()) {
      answer.status = 401;
      answer.headers = {{"WWW-Authenticate", "Bearer"}};
    }
    return answer;
  };
  web::WebServerLimits limits;
  limits.deadline = 10min;  // the connection outlives every exchange however slow the machine
  limits.idle = 10min;
  Start(limits);
  const Exchange exchanges[] = {
      {"DecodedPathAndQuery",
       "GET /api/series?satellite=ORVANIX&channel=Battery%20Volt&points=5 HTTP/1.1\r\n"
       "Host: station\r\nAuthorization: Bearer s3cret\r\n\r\n",
       {"GET",
        "/api/series",
        {{"satellite", "ORVANIX"}, {"channel", "Battery Volt"}, {"points", "5"}},
        "Bearer s3cret"},
       "HTTP/1.1 200 OK\r\n"},
      {"NoToken",
       "GET /a%2Fb HTTP/1.1\r\n\r\n",
       {"GET", "/a/b", {}, ""},
       "HTTP/1.1 401 Unauthorized\r\n"},
      {"Head",
       "HEAD /x?token=abc HTTP/1.1\r\nauthorization: Bearer s3cret\r\n\r\n",
       {"HEAD", "/x", {{"token", "abc"}}, "Bearer s3cret"},
       "HTTP/1.1 200 OK\r\n"},
  };
  Client client(port_);
  for (const Exchange& exchange : exchanges) {
    SCOPED_TRACE(exchange.name);
    const std::size_t half = exchange.request.size() / 2;
    client.Send(exchange.request.substr(0, half));
    test_support::RunEventsFor(50);
    client.Send(exchange.request.substr(half));
    const bool head = exchange.read.method == "HEAD";
    std::string answer;
    ASSERT_TRUE(RunEventsUntil([&] { return !(answer = client.TakeAnswer(head)).empty(); }));
    ASSERT_FALSE(requests_.empty());
    const web::WebRequest& read = requests_.back();
    EXPECT_EQ(read.method, exchange.read.method);
    EXPECT_EQ(read.path, exchange.read.path);
    EXPECT_EQ(read.query, exchange.read.query);
    EXPECT_EQ(read.authorization, exchange.read.authorization);
    EXPECT_TRUE(answer.starts_with(exchange.status_line)) << answer;
    const std::string body = "{\"n\": " + exchange.read.path + "}";
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos)
        << answer;
    EXPECT_EQ(answer.ends_with(body), !head) << answer;
  }
  EXPECT_EQ(requests_.size(), std::size(exchanges));
  EXPECT_EQ(server_->Connections(), 1);
  EXPECT_FALSE(NoticeHas("s3cret")) << Notices();
  EXPECT_FALSE(NoticeHas("satellite")) << Notices();
}

TEST_F(WebServing, ListenSaysWhyItCannot) {
  Start();
  EXPECT_TRUE(NoticeHas("web view: listening on http://127.0.0.1:" + std::to_string(port_) + "/"));
  EXPECT_EQ(server_->Listen("127.0.0.1", 0)
                .find("cannot serve the web view on 127.0.0.1: "
                      "listening already on 127.0.0.1:"),
            0u);

  web::WebServer second([](const web::WebRequest&) { return web::WebAnswer{}; });
  const std::string taken = second.Listen("127.0.0.1", port_);
  EXPECT_EQ(taken.find("cannot serve the web view on 127.0.0.1:" + std::to_string(port_) + ": "),
            0u)
      << taken;
  EXPECT_EQ(second.Address(), "");
  EXPECT_EQ(second.Listen("station.example", 8080),
            "cannot serve the web view on station.example: not an IP address");
  ASSERT_EQ(second.Listen("LocalHost", 0), "");
  EXPECT_EQ(second.Address().find("127.0.0.1:"), 0u) << second.Address();
}

// The files the storm needs: 2,000 clients and the server's own end of each it keeps.
void RaiseOpenFileLimit(rlim_t wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ::getrlimit(RLIMIT_NOFILE, &limit);
  ASSERT_GE(limit.rlim_cur, wanted) << "the system allows too few open files for this test";
}

TEST_F(WebServing, TwoThousandConnectionsAtOnceKeepTheBoundAndTheLoopServes) {
  constexpr int kClients = 2000;
  RaiseOpenFileLimit(2 * kClients + 256);
  web::WebServerLimits limits;
  limits.deadline = 10min;  // none of the storm's connections ends on its own here
  limits.idle = 10min;
  Start(limits);
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(10);

  std::vector<std::unique_ptr<Client>> storm;
  for (int i = 0; i < kClients; ++i) storm.push_back(std::make_unique<Client>(port_));
  int most = 0;
  int closed = 0;
  ASSERT_TRUE(RunEventsUntil(
      [&] {
        most = std::max(most, server_->Connections());
        closed = static_cast<int>(std::count_if(storm.begin(), storm.end(),
                                                [](auto& client) { return client->Closed(); }));
        return server_->Connections() == limits.max_connections &&
               closed == kClients - limits.max_connections;
      },
      120000))
      << server_->Connections() << " open, " << closed << " closed";
  EXPECT_EQ(most, limits.max_connections);
  EXPECT_TRUE(NoticeHas("web view: 256 connections open; refusing more")) << Notices();
  // 1,744 refusals make one line, and at most a summary a minute after it: never a line each.
  EXPECT_LE(notices_.size(), 4u) << Notices();
  EXPECT_GT(ticks, 0);

  // One of those held is served while the others wait.
  const auto held = std::find_if(storm.begin(), storm.end(), [](auto& c) { return !c->Closed(); });
  ASSERT_NE(held, storm.end());
  (*held)->Send("GET /held HTTP/1.1\r\n\r\n");
  std::string answer;
  ASSERT_TRUE(RunEventsUntil([&] { return !(answer = (*held)->TakeAnswer()).empty(); }));
  EXPECT_TRUE(answer.ends_with("{\"path\": \"/held\"}")) << answer;

  storm.clear();
  ASSERT_TRUE(AllClosed());
  EXPECT_TRUE(Fetch("/after").ends_with("{\"path\": \"/after\"}"));
}

struct HostileCase {
  const char* name;
  std::string bytes;
  const char* notice;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) { return out << c.name; }

// This process's resident memory now, in kB (Linux's VmRSS).
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      break;
    }
    status.ignore(1 << 10, '\n');
  }
  return value;
}

std::string ManyHeaders(int count) {
  std::string text = "GET / HTTP/1.1\r\n";
  for (int i = 0; i < count; ++i) text += "X-Header-" + std::to_string(i) + ": value\r\n";
  return text + "\r\n";
}

class HostileHead : public WebServing, public testing::WithParamInterface<HostileCase> {};

// The head is refused after the first bytes beyond the bound, the connection closes, nothing
// reaches the answerer, the server holds no more than its bound meanwhile, and serves on.
TEST_P(HostileHead, IsRefusedWithTheConnectionClosedAndMemoryBounded) {
  Start();
  Client hostile(port_);
  std::string bytes = GetParam().bytes;
  const long before = ResidentKilobytes();
  long most = before;
  hostile.Send(std::move(bytes));
  ASSERT_TRUE(RunEventsUntil([&] {
    most = std::max(most, ResidentKilobytes());
    return hostile.Closed();
  }));
  const long growth = most - before;
  if (!hostile.Received().empty()) {
    EXPECT_TRUE(hostile.Received().starts_with("HTTP/1.1 4")) << hostile.Received();
    EXPECT_NE(hostile.Received().find("Connection: close\r\n"), std::string::npos);
  }
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(
      NoticeHas(std::string("web view: refused a request from 127.0.0.1: ") + GetParam().notice))
      << Notices();
  ASSERT_TRUE(AllClosed());
  EXPECT_TRUE(Fetch("/api/status").starts_with("HTTP/1.1 200 OK\r\n"));
#if !defined(TLM_MEMORY_FIGURES_MEAN_NOTHING)
  // The client's bytes were there before; the server keeps at most about 64 KiB of them.
  EXPECT_GE(before, 0);
  EXPECT_LT(growth, 8 * 1024) << "kB";
#else
  (void)growth;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Heads, HostileHead,
    testing::Values(
        HostileCase{"UrlOfOneMegabyte", "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\n\r\n",
                    "URI too long (414)"},
        HostileCase{"TenThousandHeaders", ManyHeaders(10000), "too many header fields (431)"},
        HostileCase{"HeaderOfTwentyMegabytes",
                    "GET / HTTP/1.1\r\nCookie: " + std::string(20 << 20, 'c') + "\r\n\r\n",
                    "request header fields too large (431)"},
        HostileCase{"Garbage", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
                    "a control character in the request (400)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A client that sends its request a byte at a time never completes it: the deadline closes it,
// with a notice, and nothing reaches the answerer.
TEST_F(WebServing, SlowClientIsClosedAtTheDeadline) {
  web::WebServerLimits limits;
  limits.deadline = 1s;
  Start(limits);
  Client slow(port_);
  slow.Send("GET /");
  QTimer dribble;
  QObject::connect(&dribble, &QTimer::timeout, [&slow] { slow.Send("a"); });
  dribble.start(100);
  ASSERT_TRUE(RunEventsUntil([&] { return slow.Closed(); }, 60000));
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(
      NoticeHas("web view: closed a connection from 127.0.0.1: no complete request "
                "within 1000 ms"))
      << Notices();
  EXPECT_TRUE(AllClosed());
}

// A keep-alive connection gets its answer, then closes once it stays idle: silently, since
// browsers do that all day.
TEST_F(WebServing, IdleConnectionClosesAfterItsAnswer) {
  web::WebServerLimits limits;
  limits.deadline = 10min;
  limits.idle = 300ms;
  Start(limits);
  Client client(port_);
  client.Send("GET /once HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(RunEventsUntil([&] { return client.Closed(); }, 60000));
  EXPECT_TRUE(client.TakeAnswer().ends_with("{\"path\": \"/once\"}"));
  EXPECT_EQ(requests_.size(), 1u);
  EXPECT_TRUE(AllClosed());
  EXPECT_EQ(notices_.size(), 1u) << Notices();  // the listening line only
}

// A client that asks and asks but never reads is dropped once its unread answers pass the
// bound, so it cannot fill the memory; the others are served on.
TEST_F(WebServing, ClientThatNeverReadsIsDropped) {
  const std::string big(8 << 20, 'x');
  answer_ = [&big](const web::WebRequest& request) {
    return web::WebAnswer{200, "text/plain", request.path == "/big" ? big : "small", {}};
  };
  web::WebServerLimits limits;
  limits.deadline = 10min;
  limits.idle = 10min;
  limits.max_unsent_bytes = 1 << 20;
  Start(limits);
  Client stalled(port_, false);
  std::size_t asked = 0;
  // The next request only once the last was answered: one at a time, as a browser asks.
  ASSERT_TRUE(RunEventsUntil([&] {
    if (stalled.Closed()) return true;
    if (requests_.size() == asked && asked < 20) {
      stalled.Send("GET /big HTTP/1.1\r\n\r\n");
      ++asked;
    }
    return false;
  })) << requests_.size()
      << " asked " << asked << " open " << server_->Connections() << Notices();
  EXPECT_LT(requests_.size(), 20u);
  EXPECT_TRUE(NoticeHas("web view: dropped a connection from 127.0.0.1: ")) << Notices();
  EXPECT_TRUE(NoticeHas(" bytes of answers unread")) << Notices();
  EXPECT_TRUE(AllClosed());
  EXPECT_TRUE(Fetch("/small").ends_with("small"));
}

// Blocking keep-alive requests at a steady pace from a thread of its own, for the steady load.
void SteadyLoad(std::uint16_t port, int requests, std::chrono::microseconds gap,
                std::atomic<int>& answered) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval limit{60, 0};  // only keeps a broken server from hanging the test
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  const sockaddr_in address = Loopback(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  const std::string request = "GET /api/status HTTP/1.1\r\nHost: station\r\n\r\n";
  std::string in;
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; i < requests; ++i) {
    std::this_thread::sleep_until(next);
    next += gap;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
      break;
    }
    std::string answer;
    while ((answer = FirstAnswer(in)).empty()) {
      char buffer[4096];
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      in.append(buffer, static_cast<std::size_t>(n));
    }
    if (answer.empty()) break;
    in.erase(0, answer.size());
    if (answer.starts_with("HTTP/1.1 200 OK\r\n")) ++answered;
  }
  ::close(fd);
}

// 1,000 requests a second for three seconds, and a slow client beside them: every request is
// answered, and a timer on the same event loop keeps ticking all along.
TEST_F(WebServing, ThousandRequestsASecondWhileATimerTicks) {
  Start();
  constexpr int kThreads = 4;
  constexpr int kEach = 750;  // 250 a second each
  std::atomic<int> answered{0};
  std::atomic<int> done{0};
  int ticks = 0;
  QTimer ticker;
  QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  ticker.start(10);
  Client slow(port_);
  slow.Send("GET /");
  QTimer dribble;
  QObject::connect(&dribble, &QTimer::timeout, [&slow] { slow.Send("a"); });
  dribble.start(200);

  std::vector<std::thread> load;
  for (int i = 0; i < kThreads; ++i) {
    load.emplace_back([this, &answered, &done] {
      SteadyLoad(port_, kEach, 4000us, answered);
      ++done;
    });
  }
  const bool finished = RunEventsUntil([&] { return done == kThreads; }, 180000);
  for (std::thread& thread : load) thread.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(answered, kThreads * kEach);
  // Three seconds of load at least, with a tick every 10 ms when nothing holds the loop up.
  EXPECT_GE(ticks, 10);
}

}  // namespace
