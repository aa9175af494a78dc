// The live client end to end: our KISS test server on 127.0.0.1, the client's socket, stream
// assembly, frame handling and the daily capture, all in this process's event loop.

#include "live/live_client.hpp"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <filesystem>

#include "core/station_status.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/live_socket_state.hpp"
#include "tests/live/live_test_support.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/kiss_test_server.hpp"

namespace {

using namespace std::string_literals;
using test_support::BeaconText;
using test_support::KissEncode;
using test_support::RunEventsUntil;
using test_support::TempFolder;

// The fake clock reads 2022-07-20 10:11:12.005 local in a zone without offset.
const std::string kTimestampFrame =
    "\xC0\x09"
    "2022-07-20 10:11:12.005 UTC\xC0"s;

// PELIKO-5 beacons with different battery voltages; the second holds both special KISS bytes.
std::vector<std::string> Beacons(int n) {
  std::vector<std::string> beacons;
  for (int i = 0; i < n; ++i) {
    tools::BeaconFields fields =
        i == 1 ? test_support::BeaconWithSpecialBytes() : tools::BeaconFields();
    tools::SetChannel(fields, 7, 3600 + 20 * i);
    fields.obc_time += static_cast<std::uint32_t>(i);
    beacons.push_back(BeaconText(fields));
  }
  return beacons;
}

// What the capture must hold for these frames: a timestamp frame, then each frame as sent.
std::string ExpectedCapture(const std::vector<std::string>& payloads) {
  std::string capture;
  for (const std::string& payload : payloads)
    capture += kTimestampFrame + KissEncode(0x00, payload);
  return capture;
}

// The same when the server named the frames' times: its times go into the timestamp frames.
std::string ExpectedCapture(const std::vector<std::string>& payloads,
                            const std::vector<std::string>& stamps) {
  std::string capture;
  for (std::size_t i = 0; i < payloads.size(); ++i)
    capture += test_support::TextStampFrame(stamps[i] + " UTC") + KissEncode(0x00, payloads[i]);
  return capture;
}

class LiveClientEndToEnd : public testing::Test {
 protected:
  void ConnectTo(quint16 port) {
    client.SetServer({"127.0.0.1", port});
    Click(true);
  }
  void Click(bool checked) {
    session.display.tcp_client_checked = checked;
    client.ApplyTcpClientBox();
  }
  // What the window's StateTimer tick does.
  void Tick() {
    session.display.connection_text =
        sources::ShowSocketState(session.display, client.Socket().State());
  }
  std::string Capture() const {
    return TempFolder::Read(folder.Folder() + "/2022-07-20_PELIKO-5.kss");
  }

  test_support::SessionFixture fixture;
  core::Session& session = fixture.session;
  TempFolder folder;
  QTimer state_timer;
  live::LiveClient client{session, folder.Folder(), &state_timer};
};

struct StreamCase {
  const char* name;
  int frames_per_write;
  int writes_per_frame;
  bool timestamps;
  bool garbage;
  bool text_timestamps = false;
  friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

class LiveStreamShapes : public LiveClientEndToEnd,
                         public testing::WithParamInterface<StreamCase> {};

TEST_P(LiveStreamShapes, EveryBeaconIsLoggedDecodedAndCapturedByteForByte) {
  tools::KissFeedOptions options;
  options.rate = 200;
  options.frames_per_write = GetParam().frames_per_write;
  options.writes_per_frame = GetParam().writes_per_frame;
  options.timestamps = GetParam().timestamps;
  options.text_timestamps = GetParam().text_timestamps;
  // A recording of an hour after the fake clock's time played back: its frames' times are the
  // server's, a second apart.
  options.replay_start_ms = 1658311872005 + 3600 * 1000;
  options.garbage = GetParam().garbage;
  const std::vector<std::string> beacons = Beacons(6);
  tools::KissTestServer server(options, beacons);
  ConnectTo(server.Listen());

  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 6; }));

  EXPECT_EQ(client.FramesHandled(), 6U);
  ASSERT_EQ(session.display.frame_log.LineCount(), 6U);
  std::vector<std::string> stamps;
  for (std::size_t i = 0; i < 6; ++i) {
    stamps.push_back(GetParam().timestamps ? "2022-07-20 11:11:1" + std::to_string(2 + i) + ".005"
                                           : "2022-07-20 10:11:12.005");
    EXPECT_EQ(session.display.frame_log.Line(i), stamps[i] + " | " + test_support::Hex(beacons[i]));
    EXPECT_EQ(session.records.Slot(static_cast<int>(i) + 1)->rx_time, stamps[i]);
    EXPECT_EQ(session.records.Slot(static_cast<int>(i) + 1)->values[7],
              3600 + 20 * static_cast<int>(i));
  }
  EXPECT_EQ(Capture(), ExpectedCapture(beacons, stamps));

  test_support::SessionFixture reread;
  sources::ReadKissFile(reread.session, folder.Folder() + "/2022-07-20_PELIKO-5.kss");
  ASSERT_EQ(reread.session.RecordCount(), 6);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(reread.session.records.Slot(i)->values, session.records.Slot(i)->values);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, LiveStreamShapes,
    testing::Values(StreamCase{"OneFramePerWrite", 1, 1, false, false},
                    StreamCase{"FramesSplitOverWrites", 1, 4, false, false},
                    StreamCase{"FramesMergedInOneWrite", 3, 1, false, false},
                    StreamCase{"MergedThenSplit", 4, 3, true, false},
                    StreamCase{"TimestampFramesAndGarbageBetween", 1, 1, true, true},
                    StreamCase{"TextTimestampFrames", 1, 1, true, false, true},
                    StreamCase{"EverythingAtOnce", 2, 5, true, true}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST_F(LiveClientEndToEnd, FrameOf249IsIgnoredAndFrameOf250IsLoggedAndCaptured) {
  const std::string short_frame = BeaconText(tools::BeaconFields()).substr(0, 249);
  const std::string gate_frame = BeaconText(tools::BeaconFields()).substr(0, 250);
  const std::string beacon = Beacons(1)[0];
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 100},
                               {short_frame, gate_frame, beacon});
  ConnectTo(server.Listen());

  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 1; }));

  EXPECT_EQ(session.display.frame_log.LineCount(), 2U);
  EXPECT_EQ(session.display.frame_log.Line(0),
            "2022-07-20 10:11:12.005 | " + test_support::Hex(gate_frame));
  // The 250-byte frame has no satellite name yet: the capture of that day without a name.
  EXPECT_EQ(TempFolder::Read(folder.Folder() + "/2022-07-20_.kss"), ExpectedCapture({gate_frame}));
  EXPECT_EQ(Capture(), ExpectedCapture({beacon}));
}

TEST_F(LiveClientEndToEnd, ServerClosingShowsPeerClosingAndClientStaysDown) {
  tools::KissFeedOptions options;
  options.rate = 100;
  options.close_after_count = true;
  tools::KissTestServer server(options, Beacons(2));
  ConnectTo(server.Listen());

  ASSERT_TRUE(RunEventsUntil([&] { return client.Socket().State() == 8; }));
  Tick();

  EXPECT_EQ(session.RecordCount(), 2);
  EXPECT_EQ(session.display.connection_text, "Peer is closing the connection");
  EXPECT_EQ(session.display.connection_lamp, core::kLampYellow);
  test_support::RunEventsFor(300);
  EXPECT_EQ(server.ConnectionsAccepted(), 1);
  EXPECT_EQ(client.Socket().State(), 8);
}

TEST_F(LiveClientEndToEnd, RefusedConnectionShowsErrorAtNextTick) {
  ConnectTo(test_support::UnusedPort());
  ASSERT_TRUE(RunEventsUntil([&] { return client.Socket().State() == 9; }));
  Tick();
  EXPECT_EQ(session.display.connection_text, "Error");
  EXPECT_EQ(session.display.connection_lamp, core::kLampRed);
}

TEST_F(LiveClientEndToEnd, TickingBoxConnectsEmptiesFrameLogAndStartsTimer) {
  Click(false);
  ASSERT_FALSE(state_timer.isActive());
  session.display.frame_log.Append("from a file\r\n");
  session.display.connection_text = "[127.0.0.1:8001]";
  tools::KissTestServer server(tools::KissFeedOptions{.count = 0}, {});
  ConnectTo(server.Listen());

  EXPECT_TRUE(session.display.frame_log.Text().empty());
  EXPECT_TRUE(state_timer.isActive());
  EXPECT_EQ(session.display.connection_text, "[127.0.0.1:8001]");  // the next tick shows the state
  ASSERT_TRUE(RunEventsUntil([&] { return client.Socket().State() == 7; }));
  Tick();
  EXPECT_EQ(session.display.connection_text, "Connected");
  EXPECT_EQ(session.display.connection_lamp, core::kLampGreen);
}

TEST_F(LiveClientEndToEnd, ClearingBoxShowsClosedAtOnceAndStopsTimer) {
  tools::KissTestServer server(tools::KissFeedOptions{.count = 0}, {});
  ConnectTo(server.Listen());
  ASSERT_TRUE(RunEventsUntil([&] { return client.Socket().State() == 7; }));
  Tick();

  Click(false);

  EXPECT_EQ(session.display.connection_text, "Closed");
  EXPECT_EQ(session.display.connection_lamp, core::kLightGrey);
  EXPECT_FALSE(state_timer.isActive());
  EXPECT_FALSE(session.display.tcp_client_checked);
}

TEST_F(LiveClientEndToEnd, UnwritableCaptureFolderIsReportedWhileFramesGoOn) {
  const std::string blocker = folder.Write("file", "x");
  live::LiveClient blocked(session, blocker);
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 100}, Beacons(2));
  blocked.SetServer({"127.0.0.1", server.Listen()});
  session.display.tcp_client_checked = true;
  blocked.ApplyTcpClientBox();

  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 2; }));

  const std::size_t last_frame_size = KissEncode(0x00, Beacons(2)[1]).size();
  EXPECT_EQ(session.display.status_line, std::to_string(last_frame_size) +
                                             " bytes could not be added to " + blocker +
                                             "/2022-07-20_PELIKO-5.kss: Not a directory");
  EXPECT_EQ(session.display.frame_log.LineCount(), 2U);
}

TEST_F(LiveClientEndToEnd, ReconnectsByItselfOnlyWhenAsked) {
  tools::KissFeedOptions options;
  options.rate = 100;
  options.close_after_count = true;
  tools::KissTestServer server(options, Beacons(1));
  client.SetReconnectDelay(std::chrono::milliseconds(20));
  ConnectTo(server.Listen());

  ASSERT_TRUE(RunEventsUntil(
      [&] { return server.ConnectionsAccepted() >= 3 && session.RecordCount() >= 3; }));
  // Each connection delivered its whole beacon, the stream starting afresh every time.
  EXPECT_EQ(session.display.frame_log.LineCount(), static_cast<std::size_t>(session.RecordCount()));
}

TEST_F(LiveClientEndToEnd, ChartIsReplottedAfterLastFrameOfBurst) {
  std::vector<std::uint64_t> replotted;
  QObject::connect(&client, &live::LiveClient::ChartDue,
                   [&] { replotted.push_back(session.display.chart.revision); });
  tools::KissFeedOptions options;
  options.rate = 0;
  tools::KissTestServer server(options, Beacons(40));
  ConnectTo(server.Listen());

  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 40; }));
  ASSERT_TRUE(RunEventsUntil(
      [&] { return !replotted.empty() && replotted.back() == session.display.chart.revision; }));
  EXPECT_LT(replotted.size(), 40U);
}

}  // namespace

// Before conf.ini names a server the status bar still names the one source the box would start,
// never a blank ": closed".
TEST_F(LiveClientEndToEnd, SourceWithoutAServerIsNamedInTheStatus) {
  ASSERT_EQ(session.status.sources.size(), 1U);
  EXPECT_EQ(session.status.sources.front().name, "TCP client");
  EXPECT_EQ(core::SourcesSection(session.status).text, "TCP client closed");
  client.SetServer({"127.0.0.1", 8100});
  EXPECT_EQ(session.status.sources.front().name, "127.0.0.1:8100");
}
