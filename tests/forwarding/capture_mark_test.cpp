#include "forwarding/capture_mark.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "forwarding/line_protocol.hpp"
#include "forwarding/outbox.hpp"
#include "forwarding/station_outputs.hpp"
#include "tests/support/capture_bytes.hpp"
#include "tests/support/failing_disk.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::CaptureBytes;
using test_support::TempFolder;

std::int64_t Ms(const std::string& time) {
  return *forwarding::IsoTimeToUnixMs("2022-07-20T" + time + "Z");
}

TEST(CaptureMark, IsReadBackAndAnUnwritableOneLeavesTheOldMark) {
  TempFolder folder;
  const std::string journal = folder.File("influx-outbox-1.txt");
  EXPECT_EQ(forwarding::ReadCaptureMark(journal), std::nullopt);
  ASSERT_TRUE(forwarding::WriteCaptureMark(journal, 1658311872005));
  EXPECT_EQ(forwarding::ReadCaptureMark(journal), 1658311872005);
  // Its temporary file cannot be made (as on a full disk): the old mark stays.
  std::filesystem::create_directory(journal + ".mark.new");
  EXPECT_FALSE(forwarding::WriteCaptureMark(journal, 1658311999999));
  EXPECT_EQ(forwarding::ReadCaptureMark(journal), 1658311872005);
  test_support::WriteBytes(journal + ".mark", "# mark\n12x\n");
  EXPECT_EQ(forwarding::ReadCaptureMark(journal), std::nullopt);
}

// Only the beacons received after the mark are visited, from the day's captures of the mark's day
// on, each with its reception time; other files of the folder are no captures.
TEST(CaptureMark, ReplayVisitsTheBeaconsCapturedAfterTheMark) {
  TempFolder folder;
  folder.Write("2022-07-19_ORVANIX.kss", CaptureBytes({"23:59:59.000"}, "TK9WMB"));
  folder.Write("2022-07-20_PELIKO-5.kss",
               CaptureBytes({"10:00:00.000", "10:00:01.000", "10:00:02.500"}, "TK9WMA"));
  folder.Write("2022-07-20_ORVANIX.kss", CaptureBytes({"10:00:01.250"}, "TK9WMB"));
  folder.Write("notes.kss", CaptureBytes({"11:00:00.000"}, "TK9WMA"));
  std::vector<std::int64_t> visited;
  const std::size_t count =
      forwarding::ReplayCaptures(folder.Folder(), Ms("10:00:00.000"),
                                 [&visited](const core::Session&, const core::TelemetryRecord&,
                                            std::int64_t unix_ms) { visited.push_back(unix_ms); });
  EXPECT_EQ(count, 3U);
  EXPECT_EQ(visited, (std::vector<std::int64_t>{Ms("10:00:01.250"), Ms("10:00:01.000"),
                                                Ms("10:00:02.500")}));
}

// The mark an outbox earns stops before the oldest entry the journal could not take, and moves
// on to the newest once it is written.
TEST(CaptureMark, OutboxMarkStopsBeforeWhatOnlyWaitsInMemory) {
  TempFolder folder;
  test_support::FailingDisk disk;
  forwarding::Outbox outbox("InfluxDB", folder.File("influx-outbox.txt"), "t", {}, disk.Options());
  EXPECT_EQ(outbox.Mark(), std::nullopt);
  outbox.Add("p 1", 100);
  EXPECT_EQ(outbox.Mark(), 100);
  disk.failing = true;
  outbox.Add("p 2", 200);
  outbox.Add("p 3", 300);
  EXPECT_EQ(outbox.Mark(), 199);
  disk.failing = false;
  outbox.RetryJournal();
  EXPECT_EQ(outbox.Mark(), 300);
}

// A station's MQTT output queues again what the captures of both satellites hold after its mark:
// one capture file after another, each beacon's object made from the records of its own file.
TEST(CaptureMark, MqttOutputQueuesTheBeaconsOfEveryCaptureAfterItsMark) {
  TempFolder folder;
  settings::DashboardKeys keys;
  keys.mqtt_url = "mqtt://127.0.0.1:1";  // no broker: what is queued waits in the journal
  forwarding::StationOutputOptions options;
  options.capture_folder = folder.Folder();
  std::string journal;
  {
    forwarding::StationOutputs outputs(keys, "DL1ABC", options);
    ASSERT_TRUE(outputs.SetEnabled(forwarding::Dashboard::kMqtt, true));
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("mqtt-outbox-") && name.ends_with(".txt")) journal = entry.path().string();
  }
  ASSERT_FALSE(journal.empty());
  ASSERT_TRUE(forwarding::WriteCaptureMark(journal, Ms("10:00:00.500")));
  folder.Write("2022-07-20_PELIKO-5.kss",
               CaptureBytes({"10:00:00.000", "10:00:01.000", "10:00:02.500"}, "TK9WMA"));
  folder.Write("2022-07-20_ORVANIX.kss", CaptureBytes({"10:00:01.250"}, "TK9WMB"));
  forwarding::StationOutputs outputs(keys, "DL1ABC", options);
  ASSERT_TRUE(outputs.SetEnabled(forwarding::Dashboard::kMqtt, true));
  EXPECT_EQ(outputs.Counts(forwarding::Dashboard::kMqtt)->waiting, 3U);
  std::string notices;
  for (const std::string& line : outputs.TakeNotices()) notices += line + "\n";
  EXPECT_NE(notices.find("MQTT: 3 beacon(s) captured after the mark queued again"),
            std::string::npos)
      << notices;
  std::string journals;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    if (entry.path().filename().string().starts_with("mqtt-outbox-")) {
      journals += TempFolder::Read(entry.path().string());
    }
  }
  for (const char* time : {"10:00:01.000Z", "10:00:02.500Z", "10:00:01.250Z"}) {
    EXPECT_NE(journals.find(std::string("2022-07-20T") + time), std::string::npos) << time;
  }
  EXPECT_EQ(journals.find("2022-07-20T10:00:00.000Z"), std::string::npos);
}

}  // namespace
