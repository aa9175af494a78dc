// Our KISS test server: what its feed puts on the wire, and the program run as a user runs it.

#include "tools/kiss_test_server.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTcpSocket>

#include "sources/kiss_format.hpp"
#include "sources/live_stream_assembler.hpp"
#include "tests/live/live_test_support.hpp"
#include "tools/beacon_builder.hpp"

namespace {

std::vector<std::string> Frames(const std::string& wire) {
  sources::KissStreamAssembler assembler;
  std::vector<std::string> frames;
  assembler.Feed(wire, frames);
  return frames;
}

struct CutCase {
  std::string bytes;
  int pieces;
  std::vector<std::string> expected;
  friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.bytes << " in " << c.pieces; }
};

class CutIntoPieces : public testing::TestWithParam<CutCase> {};

TEST_P(CutIntoPieces, KeepsEveryByteInOrder) {
  EXPECT_EQ(tools::CutIntoPieces(GetParam().bytes, GetParam().pieces), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CutIntoPieces,
                         testing::Values(CutCase{"abcdef", 1, {"abcdef"}},
                                         CutCase{"abcdef", 2, {"abc", "def"}},
                                         CutCase{"abcdefg", 3, {"ab", "cd", "efg"}},
                                         CutCase{"ab", 5, {"a", "b"}}, CutCase{"abc", 0, {"abc"}}));

TEST(KissFeed, TimestampFrameComesBeforeEachBeacon) {
  tools::KissFeed feed(tools::KissFeedOptions{.count = 2, .timestamps = true});
  std::string wire;
  while (feed.HasNext()) wire += feed.Next(1658311872005);
  const std::vector<std::string> frames = Frames(wire);
  ASSERT_EQ(frames.size(), 4U);
  for (int i : {0, 2}) {
    const std::string stamp =
        sources::KissUnescape(frames[static_cast<std::size_t>(i)].substr(1, frames[i].size() - 2));
    EXPECT_EQ(sources::NumericTimestamp(stamp), 1658311872005U);
    const std::string beacon = sources::KissUnescape(
        frames[static_cast<std::size_t>(i) + 1].substr(1, frames[i + 1].size() - 2));
    EXPECT_EQ(beacon.size(), 1U + tools::kBeaconLength);
  }
}

TEST(KissFeed, ReplayedTextTimestampsNameTheirTimesASecondApart) {
  tools::KissFeed feed(tools::KissFeedOptions{
      .count = 2, .timestamps = true, .text_timestamps = true, .replay_start_ms = 1658311872005});
  std::string wire;
  while (feed.HasNext()) wire += feed.Next(0);
  const std::vector<std::string> frames = Frames(wire);
  ASSERT_EQ(frames.size(), 4U);
  EXPECT_EQ(frames[0],
            "\xC0\x09"
            "2022-07-20 10:11:12.005 UTC\xC0");
  EXPECT_EQ(frames[2],
            "\xC0\x09"
            "2022-07-20 10:11:13.005 UTC\xC0");
}

TEST(KissFeed, GarbageNeverHoldsFendAndStaysShort) {
  tools::KissFeed feed(tools::KissFeedOptions{.count = 200, .garbage = true});
  std::string wire;
  while (feed.HasNext()) wire += feed.Next(0);
  std::size_t beacons = 0;
  for (const std::string& frame : Frames(wire)) {
    if (sources::KissUnescape(frame.substr(1, frame.size() - 2)).size() ==
        1 + tools::kBeaconLength) {
      ++beacons;
    } else {
      EXPECT_LE(frame.size(), 42U);  // stray bytes between two frames' FENDs
    }
  }
  EXPECT_EQ(beacons, 200U);
}

TEST(KissFeed, OtherStationsPacketsReplaceEveryNthBeacon) {
  tools::KissFeed feed(tools::KissFeedOptions{.count = 9, .other_every = 3});
  std::vector<std::size_t> lengths;
  while (feed.HasNext()) {
    const std::string frame = Frames(feed.Next(0)).at(0);
    lengths.push_back(sources::KissUnescape(frame.substr(1, frame.size() - 2)).size() - 1);
  }
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if ((i + 1) % 3 == 0) {
      EXPECT_LT(lengths[i], 250U);
    } else {
      EXPECT_EQ(lengths[i], static_cast<std::size_t>(tools::kBeaconLength));
    }
  }
}

TEST(KissTestServerProgram, PrintsItsPortServesAndCloses) {
  QProcess server;
  server.start(KISS_TEST_SERVER,
               {"--port", "0", "--rate", "0", "--close-after", "5", "--timestamps"});
  ASSERT_TRUE(server.waitForStarted());
  ASSERT_TRUE(test_support::RunEventsUntil([&] { return server.canReadLine(); }));
  const QString line = QString::fromUtf8(server.readLine()).trimmed();
  ASSERT_TRUE(line.startsWith("listening on 127.0.0.1:")) << line.toStdString();
  const quint16 port = static_cast<quint16>(line.section(':', 1).toUInt());

  QTcpSocket socket;
  QByteArray wire;
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { wire += socket.readAll(); });
  socket.connectToHost("127.0.0.1", port);
  ASSERT_TRUE(test_support::RunEventsUntil(
      [&] { return socket.state() == QAbstractSocket::UnconnectedState; }));

  const std::vector<std::string> frames = Frames(wire.toStdString());
  EXPECT_EQ(frames.size(), 10U);
  server.terminate();
  EXPECT_TRUE(server.waitForFinished());
}

}  // namespace
