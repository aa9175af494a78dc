// Several receivers at once: serial KISS TNCs on real pseudo-terminals (socat), and three KISS
// TCP servers on 127.0.0.1 hearing the same pass with different losses, whose beacons must each
// be decoded, captured and forwarded once.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "exports/jsonl_export.hpp"
#include "live/live_client.hpp"
#include "live/sids_sender.hpp"
#include "settings/source_address.hpp"
#include "sources/live_socket_state.hpp"
#include "sources/live_stream_assembler.hpp"
#include "tests/live/live_test_support.hpp"
#include "tests/live/pty_pair.hpp"
#include "tests/live/sids_test_server.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/kiss_test_server.hpp"

namespace {

using test_support::RunEventsUntil;
using test_support::TempFolder;

// `n` PELIKO-5 beacons, each different (the on-board time counts up).
std::vector<std::string> Beacons(int n, std::uint32_t first_obc_time = 1658311872) {
  std::vector<std::string> beacons;
  for (int i = 0; i < n; ++i) {
    tools::BeaconFields fields;
    fields.obc_time = first_obc_time + static_cast<std::uint32_t>(i);
    tools::SetChannel(fields, 7, 3600 + i % 200);
    beacons.push_back(test_support::BeaconText(fields));
  }
  return beacons;
}

settings::SourceAddress Serial(const std::string& device, std::uint32_t baud = 9600) {
  settings::SourceAddress address;
  address.kind = settings::SourceKind::kSerial;
  address.device = device;
  address.baud = baud;
  return address;
}

settings::SourceAddress Tcp(quint16 port) {
  settings::SourceAddress address;
  address.host = "127.0.0.1";
  address.port = port;
  return address;
}

// The data frames of a capture file, timestamp frames left out.
std::multiset<std::string> CapturedFrames(const std::string& path) {
  std::multiset<std::string> frames;
  sources::KissStreamAssembler assembler;
  assembler.Feed(TempFolder::Read(path), [&frames](std::string_view raw) {
    const std::string text = sources::LiveFrameText(raw);
    if (text.size() >= sources::kLiveMinimumLength) frames.insert(text);
  });
  return frames;
}

class MultiSource : public testing::Test {
 protected:
  void Click(bool checked) {
    session.display.tcp_client_checked = checked;
    client.ApplyTcpClientBox();
  }
  std::string Capture() const { return folder.Folder() + "/2022-07-20_PELIKO-5.kss"; }

  test_support::SessionFixture fixture;
  core::Session& session = fixture.session;
  TempFolder folder;
  live::LiveClient client{session, folder.Folder()};
};

TEST_F(MultiSource, SerialFramesWrittenInRandomChunksArriveWhole) {
  test_support::PtyPair pty(folder.Folder() + "/tnc", folder.Folder() + "/tnc-side");
  ASSERT_TRUE(pty.Start());
  client.AddSource(Serial(pty.Device(), 19200));
  Click(true);
  ASSERT_TRUE(RunEventsUntil([&] { return client.Link(1).State() == sources::kSocketConnected; }))
      << client.Link(1).Failure();
  EXPECT_EQ(client.CombinedState(), sources::kSocketConnected);

  const std::vector<std::string> beacons = Beacons(12);
  std::string wire;
  for (const std::string& beacon : beacons) wire += test_support::KissEncode(0x00, beacon);
  std::mt19937 rng(7);
  for (std::size_t at = 0; at < wire.size();) {
    const std::size_t chunk = std::uniform_int_distribution<std::size_t>(1, 400)(rng);
    ASSERT_TRUE(pty.Write(std::string_view(wire).substr(at, chunk)));
    at += chunk;
    test_support::RunEventsFor(2);
  }

  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 12; }));
  EXPECT_EQ(CapturedFrames(Capture()), std::multiset<std::string>(beacons.begin(), beacons.end()));
  // One source: the log lines stay as a single server's are, without a source name.
  EXPECT_EQ(session.display.frame_log.Line(0).find(" via "), std::string::npos);
}

TEST_F(MultiSource, SerialDeviceThatDisappearsIsReopenedWhenItComesBack) {
  test_support::PtyPair pty(folder.Folder() + "/tnc", folder.Folder() + "/tnc-side");
  ASSERT_TRUE(pty.Start());
  client.SetReconnectWait(
      sources::LiveReconnectWait(std::chrono::milliseconds(50), std::chrono::milliseconds(200)));
  client.AddSource(Serial(pty.Device()));
  Click(true);
  ASSERT_TRUE(RunEventsUntil([&] { return client.Link(1).State() == sources::kSocketConnected; }));
  const std::vector<std::string> beacons = Beacons(2);
  ASSERT_TRUE(pty.Write(test_support::KissEncode(0x00, beacons[0])));
  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 1; }));

  pty.Stop();
  ASSERT_TRUE(RunEventsUntil([&] { return !client.Status(1).last_failure.empty(); }));
  EXPECT_EQ(client.Status(1).last_failure, pty.Device() + " lost: the device went away");
  // While it is away every attempt fails and is tried again.
  ASSERT_TRUE(RunEventsUntil(
      [&] { return client.Status(1).last_failure.starts_with("cannot open " + pty.Device()); }));

  ASSERT_TRUE(pty.Start());
  ASSERT_TRUE(RunEventsUntil([&] { return client.Link(1).State() == sources::kSocketConnected; }));
  ASSERT_TRUE(pty.Write(test_support::KissEncode(0x00, beacons[1])));
  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 2; }));
  EXPECT_EQ(CapturedFrames(Capture()), std::multiset<std::string>(beacons.begin(), beacons.end()));
}

TEST_F(MultiSource, MissingDeviceGivesAClearLine) {
  const std::string missing = folder.Folder() + "/no-such-tnc";
  client.AddSource(Serial(missing));
  Click(true);
  ASSERT_TRUE(RunEventsUntil([&] { return client.Link(1).State() == sources::kSocketError; }));
  EXPECT_EQ(client.Link(1).Failure(), "cannot open " + missing + ": no such device");
  EXPECT_EQ(client.Status(1).last_failure, client.Link(1).Failure());
  EXPECT_EQ(client.CombinedState(), sources::kSocketError);
}

// Two receivers hearing different beacons: each frame's log line and its record's JSON Lines
// object name the receiver that brought it.
TEST_F(MultiSource, EveryFrameNamesItsReceiverInTheLogAndInJsonLines) {
  constexpr int kEach = 5;
  const int volts[2] = {3000, 4000};  // which server sent a beacon, told by its battery voltage
  std::vector<std::unique_ptr<tools::KissTestServer>> servers;
  std::string names[2];
  for (int s = 0; s < 2; ++s) {
    std::vector<std::string> payloads;
    for (int i = 0; i < kEach; ++i) {
      tools::BeaconFields fields;
      fields.obc_time = 1658311872 + static_cast<std::uint32_t>(s * 100 + i);
      tools::SetChannel(fields, 7, volts[s]);
      payloads.push_back(test_support::BeaconText(fields));
    }
    tools::KissFeedOptions options;
    options.rate = 200;
    servers.push_back(std::make_unique<tools::KissTestServer>(options, payloads));
    const quint16 port = servers.back()->Listen();
    names[s] = "127.0.0.1:" + std::to_string(port);
    if (s == 0) {
      client.SetServer({"127.0.0.1", port});
    } else {
      client.AddSource(Tcp(port));
    }
  }
  Click(true);
  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 2 * kEach; }));

  const exports::RecordFormat json = exports::JsonLinesFormat(session);
  int heard[2] = {0, 0};
  for (int n = 1; n <= session.RecordCount(); ++n) {
    std::string line;
    json.append_record(line, *session.records.Slot(n));
    const int s = line.find("\"Battery Volt\": 4000") != std::string::npos ? 1 : 0;
    ++heard[s];
    EXPECT_NE(line.find("\"source\": \"TK9WMA\", \"receiver\": \"" + names[s] + "\", \"values\""),
              std::string::npos)
        << line.substr(0, 140);
    // Each frame is logged as it is decoded, so log line n - 1 is record n's.
    const std::string log_line = session.display.frame_log.Line(static_cast<std::size_t>(n - 1));
    EXPECT_NE(log_line.find(" via " + names[s] + " | "), std::string::npos)
        << log_line.substr(0, 60);
  }
  EXPECT_EQ(heard[0], kEach);
  EXPECT_EQ(heard[1], kEach);
}

// Three receivers of one pass of 200 beacons, each missing a different 30 %, and one beacon
// that only the first heard.
TEST_F(MultiSource, ThreeReceiversGiveEveryBeaconOnceToStoreCaptureAndSids) {
  constexpr int kPass = 200;
  constexpr std::uint32_t kDropSeeds[] = {11, 22, 33};
  std::vector<std::string> pass = Beacons(kPass);
  const std::string heard_once = Beacons(1, 1658400000)[0];
  ASSERT_FALSE(tools::KissFeedDrops(kPass, 30, kDropSeeds[0]));  // the lone beacon is sent

  test_support::SidsTestServer sids;
  settings::SidsKeys keys;
  keys.submit = true;
  keys.urls = {"http://127.0.0.1:" + std::to_string(sids.Listen()) + "/api/telemetry/"};
  keys.callsign = "DL1ABC";
  keys.latitude = "48.1";
  keys.longitude = "11.6";
  keys.norad_peliko5 = "99001";
  live::SidsSender sender(forwarding::SetUpSids(keys), folder.Folder() + "/sids");
  ASSERT_TRUE(sender.SetEnabled(true));
  live::ForwardFrames(client, sender);

  std::vector<std::unique_ptr<tools::KissTestServer>> servers;
  std::set<std::string> expected;
  std::vector<std::uint64_t> sent(3, 0);
  for (std::size_t s = 0; s < 3; ++s) {
    tools::KissFeedOptions options;
    options.rate = 400;
    options.timestamps = true;
    options.replay_start_ms = 1658311872005;  // the same time for the same beacon everywhere
    options.drop_percent = 30;
    options.drop_seed = kDropSeeds[s];
    std::vector<std::string> payloads = pass;
    if (s == 0) payloads.push_back(heard_once);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
      if (tools::KissFeedDrops(static_cast<std::int64_t>(i), 30, kDropSeeds[s])) continue;
      expected.insert(payloads[i]);
      ++sent[s];
    }
    servers.push_back(std::make_unique<tools::KissTestServer>(options, payloads));
    const quint16 port = servers.back()->Listen();
    if (s == 0) {
      client.SetServer({"127.0.0.1", port});
    } else {
      client.AddSource(Tcp(port));
    }
  }
  ASSERT_LT(expected.size(), static_cast<std::size_t>(kPass) + 1);  // some are lost by all three
  Click(true);

  const auto all_read = [&] {
    std::uint64_t read = 0;
    for (std::size_t s = 0; s < 3; ++s)
      read += client.Status(s).first + client.Status(s).duplicates;
    return read == sent[0] + sent[1] + sent[2];
  };
  ASSERT_TRUE(RunEventsUntil(all_read));

  EXPECT_EQ(session.RecordCount(), static_cast<int>(expected.size()));
  std::multiset<std::string> captured = CapturedFrames(Capture());
  EXPECT_EQ(captured, std::multiset<std::string>(expected.begin(), expected.end()));
  std::uint64_t first_total = 0;
  for (std::size_t s = 0; s < 3; ++s) {
    const live::LiveClient::SourceStatus status = client.Status(s);
    EXPECT_EQ(status.first + status.duplicates, sent[s]) << status.name;
    first_total += status.first;
  }
  EXPECT_EQ(first_total, expected.size());
  EXPECT_NE(client.CountsText().find("3 sources: " + std::to_string(expected.size()) + " frames"),
            std::string::npos)
      << client.CountsText();
  // Every logged frame names its source, and the duplicates name who heard them too.
  EXPECT_NE(session.display.frame_log.Line(0).find(" via 127.0.0.1:"), std::string::npos);

  ASSERT_TRUE(RunEventsUntil([&] { return sids.accepted.size() >= expected.size(); }));
  test_support::RunEventsFor(200);
  std::map<std::string, int> forwarded;
  for (const std::string& form : sids.accepted) ++forwarded[forwarding::FormField(form, "frame")];
  EXPECT_EQ(forwarded.size(), expected.size());
  for (const auto& [frame, times] : forwarded) EXPECT_EQ(times, 1) << frame;
}

}  // namespace
