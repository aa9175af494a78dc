// HttpPost against a server of the test on 127.0.0.1 that answers in ways InfluxDB and hostile
// servers do: before it read the request (and then resets the connection), and with a chunked
// body that does not end.

#include "forwarding/http_post.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Takes one connection on a port the system picks, reads the request's head and hands the
// connection to `answer`; closes it after.
class OneAnswerServer final {
 public:
  explicit OneAnswerServer(std::function<void(int)> answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 1);
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string head;
      char c = 0;
      while (!head.ends_with("\r\n\r\n") && ::recv(client, &c, 1, 0) == 1) head += c;
      answer(client);
      ::close(client);
    });
  }
  ~OneAnswerServer() {
    thread_.join();
    ::close(listener_);
  }
  forwarding::HttpUrl Url() const { return {"127.0.0.1", port_, "/write?db=tlm"}; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

void SendText(int fd, std::string_view text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// InfluxDB refuses a write before it read the points and closes; the unread points make the
// close a reset, which the client meets while it still sends. The answer counts, not the reset.
TEST(HttpPost, AnswerSentBeforeTheBodyWasReadIsReportedDespiteTheReset) {
  const std::string error = "{\"error\":\"database not found: \\\"tlm\\\"\"}";
  OneAnswerServer server([&error](int client) {
    SendText(client,
             "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: " +
                 std::to_string(error.size()) + "\r\n\r\n" + error);
  });
  const std::string points(32 << 20, 'p');
  const forwarding::HttpAnswer answer = forwarding::HttpPost(server.Url(), points, {}, 60s);
  EXPECT_EQ(answer.status, 404) << answer.reason;
  EXPECT_EQ(answer.reason, "Not Found");
  EXPECT_EQ(answer.body, error);
  EXPECT_FALSE(answer.timed_out);
}

// A gigabyte of chunked body, made as it is sent: the client keeps 64 KiB of it, leaves, and the
// status still decides.
TEST(HttpPost, EndlessChunkedBodyIsCutAtTheBoundAndTheStatusKept) {
  std::atomic<std::int64_t> written = 0;
  forwarding::HttpAnswer answer;
  {
    OneAnswerServer server([&written](int client) {
      SendText(client, "HTTP/1.1 503 Service Unavailable\r\nTransfer-Encoding: chunked\r\n\r\n");
      const std::string chunk = "10000\r\n" + std::string(0x10000, 'z') + "\r\n";
      for (std::int64_t body = 0; body < (std::int64_t{1} << 30); body += 0x10000) {
        if (::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
        written += 0x10000;
      }
    });
    answer = forwarding::HttpPost(server.Url(), "p 1", {}, 60s);
  }  // the server has seen the client leave
  EXPECT_EQ(answer.status, 503) << answer.reason;
  EXPECT_EQ(answer.reason, "Service Unavailable");
  EXPECT_EQ(answer.body, std::string(forwarding::kHttpBodyLimit, 'z'));
  EXPECT_TRUE(answer.body_cut);
  EXPECT_FALSE(answer.timed_out);
  // What the server wrote before the client left fits the sockets' buffers, nowhere near 1 GiB.
  EXPECT_LT(written.load(), std::int64_t{64} << 20);
}

}  // namespace
