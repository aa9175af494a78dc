// The KISS feed for other programs, over 127.0.0.1: a client that reads gets every frame behind
// its timestamp frame byte for byte, a client that stalls is dropped, and the memory the feed
// holds stays bounded however long the stalled client sleeps.

#include "live/kiss_feed_server.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpSocket>
#include <fstream>

#include "tests/live/live_test_support.hpp"
#include "tests/sources/capture_bytes.hpp"

namespace {

using test_support::PeakKilobytes;
using test_support::RunEventsUntil;

// The stamped frame number `i`: its timestamp frame and a 252-byte frame that names `i`.
std::string StampedFrame(int i) {
  std::string payload(252, static_cast<char>('A' + i % 26));
  const std::string number = std::to_string(i);
  payload.replace(0, number.size(), number);
  payload[100] = '\xC0';  // escaped on the wire, as a real frame may need
  return test_support::TextStampFrame("2022-07-20 10:11:12.005 UTC") +
         test_support::KissEncode(0x00, payload);
}

// A client that connects and never reads, with the smallest receive buffer the system allows.
class StalledClient final {
 public:
  explicit StalledClient(quint16 port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~StalledClient() { ::close(fd_); }
  bool Connected() const { return connected_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

TEST(KissFeedServing, ReaderGetsEveryFrameByteForByteAndAStalledClientIsDropped) {
  // Several times what the kernel's buffers of the stalled connection can take.
  constexpr int kFrames = 40000;
  live::KissFeedServer feed;
  std::vector<std::string> notices;
  QObject::connect(&feed, &live::KissFeedServer::Notice,
                   [&notices](const std::string& line) { notices.push_back(line); });
  ASSERT_EQ(feed.Listen("127.0.0.1", 0), "");

  StalledClient stalled(feed.Port());
  ASSERT_TRUE(stalled.Connected());
  QTcpSocket reader;
  // The reader checks the stream as it comes, frame by frame, so it holds no copy of it.
  int next = 0;
  std::string expected_next = StampedFrame(0);
  std::string pending;
  bool mismatch = false;
  QObject::connect(&reader, &QTcpSocket::readyRead, [&] {
    pending += reader.readAll().toStdString();
    while (!mismatch && next < kFrames && pending.size() >= expected_next.size()) {
      if (pending.compare(0, expected_next.size(), expected_next) != 0) mismatch = true;
      pending.erase(0, expected_next.size());
      expected_next = StampedFrame(++next);
    }
  });
  reader.connectToHost(QHostAddress::LocalHost, feed.Port());
  ASSERT_TRUE(RunEventsUntil([&] { return feed.ClientCount() == 2; }));

  [[maybe_unused]] const long peak_before = PeakKilobytes();
  sources::LiveFrameOutcome outcome;
  for (int i = 0; i < kFrames; ++i) {
    outcome.stamped_frame = StampedFrame(i);
    feed.Offer(outcome);
    if (i % 16 == 0) QCoreApplication::processEvents();
  }
  ASSERT_TRUE(RunEventsUntil([&] { return next == kFrames || mismatch; }));

  EXPECT_FALSE(mismatch) << "at frame " << next;
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(feed.ClientsDropped(), 1u);
  EXPECT_EQ(feed.ClientCount(), 1);
  EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                          [](const std::string& line) {
                            return line.find(" dropped: it left ") != std::string::npos;
                          }),
            1);
#if !defined(TLM_MEMORY_FIGURES_MEAN_NOTHING)
  // The stalled client costs at most its backlog: the 11 MB the test sent are not kept.
  EXPECT_LT(PeakKilobytes() - peak_before, 8 * 1024);
#endif
}

TEST(KissFeedServing, AnAddressItCannotUseIsNamedWithTheReason) {
  live::KissFeedServer first;
  ASSERT_EQ(first.Listen("127.0.0.1", 0), "");
  live::KissFeedServer second;
  const std::string failure = second.Listen("127.0.0.1", first.Port());
  EXPECT_TRUE(failure.starts_with(
      "cannot serve the KISS feed on 127.0.0.1:" + std::to_string(first.Port()) + ": "))
      << failure;
  EXPECT_EQ(live::KissFeedServer().Listen("station", 8100),
            "cannot serve the KISS feed on station: not an IP address");
}

}  // namespace
