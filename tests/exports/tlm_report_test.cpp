#include "exports/tlm_report.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::ReadBytes;
using test_support::SessionFixture;
using test_support::TempFolder;

// The window as a shown record leaves it: value c is "c*10", channel 1 a mode name, channel 3
// typed over by the operator, channel 5 emptied.
void ShowFixtureRecord(core::DisplayModel& d) {
  d.satellite_name = "PELIKO-5";
  d.obc_time_label = "OBC Timestamp: 07/20/22 10:11:12";
  for (int c = 0; c < core::kChannelCount; ++c) d.value_fields[c] = std::to_string(c * 10);
  d.value_fields[1] = "Nominal";
  d.value_fields[3] = "typed";
  d.value_fields[5] = "";
  d.message_text = std::string("Hello from space") + std::string(117, '\0');
}

constexpr std::string_view kFixtureReport =
    "PELIKO-5 Telemetry Decoder   (c) the tlm-decoder developers\r\n"
    "=======================================================\r\n"
    "\r\n"
    "OBC Timestamp: 07/20/22 10:11:12\r\n"
    "\r\n"
    "OBDH Temperature: 0 C\r\n"
    "Satellite Mode: Nominal \r\n"
    "OBDH Mode: 20 \r\n"
    "TX Bytes: typed \r\n"
    "Number Resets: 40 \r\n"
    "Number Errors:  \r\n"
    "EPS Mode: 60 \r\n"
    "Battery Volt: 70 mV\r\n"
    "Battery Temp: 80 C\r\n"
    "Min Bat Volt: 90 mV\r\n"
    "Max Bat Volt: 100 mV\r\n"
    "Avg Bat Volt: 110 mV\r\n"
    "Avg Chrg Curr: 120 mA\r\n"
    "Max Chrg Curr: 130 mA\r\n"
    "Temp -Z: 140 C\r\n"
    "OBDH Curr: 150 mA\r\n"
    "EPS Curr: 160 mA\r\n"
    "TTC MC Curr: 170 mA\r\n"
    "TTC PA Curr: 180 mA\r\n"
    "DOSI Curr: 190 mA\r\n"
    "Charge Curr: 200 mA\r\n"
    "TTC Mode: 210 \r\n"
    "TTC Resets: 220 \r\n"
    "Last Reset Cause: 230 \r\n"
    "valid RX Packets: 240 \r\n"
    "TX Packets: 250 \r\n"
    "TX Power: 260 \r\n"
    "Last Error Code: 270 \r\n"
    "Power Conf: 280 \r\n"
    "PA Temp: 290 C\r\n"
    "RSSI: 300 dBm\r\n"
    "Freq Dev last RX: 310 Hz\r\n"
    "Beacon Period: 320 s\r\n"
    "Message RSSI: 330 dBm\r\n"
    "\r\n"
    "HAM message:\r\n"
    "Hello from space\r\n";

TEST(TlmReport, FortyTwoLinesFromTheWindowTextsAsTheyStand) {
  SessionFixture f;
  ShowFixtureRecord(f.session.display);
  const std::string report = exports::TlmReport(f.session.display);
  EXPECT_EQ(report, kFixtureReport);
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 42);
}

TEST(TlmReport, EmptySatelliteNameStartsWithTheTitlesBlank) {
  SessionFixture f;
  const std::string report = exports::TlmReport(f.session.display);
  EXPECT_TRUE(report.starts_with(" Telemetry Decoder   "));
  EXPECT_EQ(report.substr(report.find('\n') + 1, 57),
            std::string(55, '=') + "\r\n");  // the rule has exactly 55 characters
}

struct MessageCase {
  const char* name;
  std::string message;
  std::string written;
};

class ReportMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(ReportMessage, StaysOnItsOwnLineAsPlainText) {
  core::DisplayModel display;
  display.message_text = GetParam().message;
  const std::string report = exports::TlmReport(display);
  EXPECT_TRUE(report.ends_with("HAM message:\r\n" + GetParam().written + "\r\n"));
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 42);
}

const MessageCase kMessageCases[] = {
    {"ZeroPaddingLeftOut", std::string("CQ de PELIKO\0\0\0", 15), "CQ de PELIKO"},
    {"ZeroBytesInsideLeftOut", std::string("A\0B\0\0C", 6), "ABC"},
    {"LineBreaksBecomePoints", "one\r\ntwo\nthree", "one..two.three"},
    {"TabsBellAndDeleteBecomePoints",
     "a\tb\x07"
     "c\x7f",
     "a.b.c."},
    {"HighBytesUnchanged", "gr\xfc\xdf", "gr\xfc\xdf"},
    {"AllZeroGivesAnEmptyLine", std::string(133, '\0'), ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportMessage, testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriteTlmReport, WritesBesideTheCaptureAndReplacesAnEarlierReport) {
  SessionFixture f;
  TempFolder folder;
  ShowFixtureRecord(f.session.display);
  f.session.current_path = folder.File("pass.kss");
  // An earlier report of the other satellite: still one of ours.
  test_support::WriteBytes(
      folder.File("pass.tlm"),
      "ORVANIX Telemetry Decoder   (c) the tlm-decoder developers\r\n" + std::string(5000, 'x'));

  EXPECT_EQ(exports::WriteTlmReport(f.session), exports::ExportResult::kWritten);
  EXPECT_EQ(ReadBytes(folder.File("pass.tlm")), kFixtureReport);
  EXPECT_EQ(f.session.display.status_line, folder.File("pass.tlm") + " has been written");
}

TEST(WriteTlmReport, KeepsAForeignFileAndAReportThatWasRead) {
  SessionFixture f;
  TempFolder folder;
  ShowFixtureRecord(f.session.display);
  f.session.current_path = folder.File("pass.kss");
  test_support::WriteBytes(folder.File("pass.tlm"), "Telemetry Decoder notes\r\n");
  test_support::WriteBytes(folder.File("pass_kss.tlm"), kFixtureReport);
  f.session.display.file_list = {folder.File("pass_kss.tlm"), f.session.current_path};

  EXPECT_EQ(exports::WriteTlmReport(f.session), exports::ExportResult::kWritten);
  EXPECT_EQ(ReadBytes(folder.File("pass.tlm")), "Telemetry Decoder notes\r\n");
  EXPECT_EQ(ReadBytes(folder.File("pass_kss-2.tlm")), kFixtureReport);
  EXPECT_EQ(f.session.display.status_line, folder.File("pass_kss-2.tlm") + " has been written");
}

TEST(WriteTlmReport, WithoutInputNamesTheReportAfterTheSatelliteAndKeepsThatPath) {
  TempFolder folder;
  test_support::ScopedWorkingFolder working(folder.Path());
  SessionFixture f;
  f.session.display.satellite_name = "ORVANIX";

  exports::WriteTlmReport(f.session);
  exports::WriteTlmReport(f.session);  // the second replaces the first, same name

  EXPECT_EQ(f.session.current_path, "ORVANIX.tlm");
  EXPECT_EQ(f.session.display.status_line, "ORVANIX.tlm has been written");
  EXPECT_TRUE(std::filesystem::exists(folder.File("ORVANIX.tlm")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(WriteTlmReport, WithoutInputAndSatelliteTheReportIsNamedDotTlm) {
  TempFolder folder;
  test_support::ScopedWorkingFolder working(folder.Path());
  SessionFixture f;
  exports::WriteTlmReport(f.session);
  EXPECT_EQ(f.session.current_path, ".tlm");
  EXPECT_TRUE(ReadBytes(folder.File(".tlm")).starts_with(" Telemetry Decoder"));
}

TEST(WriteTlmReport, AReportFileThatWasReadIsKept) {
  SessionFixture f;
  TempFolder folder;
  const std::string input = folder.File("old.tlm");
  test_support::WriteBytes(input, "capture bytes");
  f.session.current_path = input;
  f.session.display.file_list = {input};

  exports::WriteTlmReport(f.session);

  EXPECT_EQ(ReadBytes(input), "capture bytes");
  EXPECT_EQ(f.session.display.status_line, folder.File("old_decoded.tlm") + " has been written");
}

TEST(WriteTlmReport, UnwritableFolderIsReportedAndNothingElseChanges) {
  SessionFixture f;
  TempFolder folder;
  ShowFixtureRecord(f.session.display);
  f.session.current_path = folder.File("missing/pass.kss");
  const core::DisplayModel before = f.session.display;

  EXPECT_EQ(exports::WriteTlmReport(f.session), exports::ExportResult::kNotWritten);

  EXPECT_EQ(f.session.display.status_line,
            folder.File("missing/pass.tlm") + " could not be written: No such file or directory");
  EXPECT_EQ(f.session.display.value_fields, before.value_fields);
  EXPECT_EQ(f.session.current_path, folder.File("missing/pass.kss"));
}

}  // namespace
