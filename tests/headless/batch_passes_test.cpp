// The batch's pass table and alarm table: made while the records stream by, named after the CSV
// table, never replacing a file of someone else's.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "headless/batch_conversion.hpp"
#include "sources/kiss_format.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/beacon_builder.hpp"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

constexpr int kBatteryVolt = 7;
constexpr int kBeaconPeriod = 32;

struct Heard {
  const char* time;  // "HH:MM:SS" on 2022-07-20
  const char* sender;
  int millivolts;
};

// PELIKO-5 every 10 s from 10:00:00 with 10:00:30 and :40 lost, ORVANIX once, PELIKO-5 an hour
// later; the battery above 4100 mV at 10:00:20 and 10:00:50.
std::string Capture() {
  const std::vector<Heard> beacons = {{"10:00:00", "TK9WMA", 4000}, {"10:00:10", "TK9WMA", 4000},
                                      {"10:00:20", "TK9WMA", 4200}, {"10:00:50", "TK9WMA", 4200},
                                      {"10:01:00", "TK9WMA", 4000}, {"10:02:00", "TK9WMB", 3900},
                                      {"11:00:00", "TK9WMA", 4000}};
  std::string bytes;
  for (const Heard& b : beacons) {
    tools::BeaconFields fields;
    fields.source = b.sender;
    tools::SetChannel(fields, kBatteryVolt, b.millivolts);
    tools::SetChannel(fields, kBeaconPeriod, 10);
    const std::vector<std::uint8_t> frame = tools::MakeBeacon(fields);
    sources::AppendTextTimestampFrame(bytes, std::string("2022-07-20 ") + b.time + ".000 UTC");
    sources::AppendKissFrame(bytes, 0x00, std::string(frame.begin(), frame.end()));
  }
  return bytes;
}

struct BatchRun {
  int status;
  std::string out, err;
};

BatchRun Batch(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = headless::RunBatchConversion(args, out, err);
  return {status, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

TEST(BatchPasses, PassAndAlarmTablesBesideTheInput) {
  TempFolder folder;
  WriteBytes(folder.File("pass.kss"), Capture());
  WriteBytes(folder.File("limits.ini"), "Battery Volt = , , 4100, 4300\n");
  const BatchRun run = Batch({"kiss", folder.File("pass.kss"), "--passes", "--alarms", "--limits",
                              folder.File("limits.ini")});
  ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;

  const std::vector<std::string> passes = Lines(ReadBytes(folder.File("pass_passes.csv")));
  ASSERT_EQ(passes.size(), 4u);
  EXPECT_EQ(passes[0].rfind("satellite;start UTC;end UTC;beacons;expected;completeness %;resets;"
                            "alarms;OBDH Temperature min;OBDH Temperature max;",
                            0),
            0u);
  // Five of seven beacons, two level changes; Battery Volt's min, max and mean.
  EXPECT_EQ(
      passes[1].rfind("PELIKO-5;2022-07-20 10:00:00.000;2022-07-20 10:01:00.000;5;7;71.4;0;2;", 0),
      0u)
      << passes[1];
  EXPECT_NE(passes[1].find(";4000;4200;4080;"), std::string::npos) << passes[1];
  EXPECT_EQ(
      passes[2].rfind("ORVANIX;2022-07-20 10:02:00.000;2022-07-20 10:02:00.000;1;1;100.0;", 0), 0u);
  EXPECT_EQ(passes[3].rfind("PELIKO-5;2022-07-20 11:00:00.000;", 0), 0u);
  // Beacons read from a file name no receiver: the last column is there, and empty.
  EXPECT_TRUE(passes[0].ends_with(";Message RSSI mean;sources;")) << passes[0].substr(0, 80);
  for (std::size_t i = 1; i < passes.size(); ++i) EXPECT_TRUE(passes[i].ends_with(";;")) << i;

  EXPECT_EQ(ReadBytes(folder.File("pass_alarms.csv")),
            "time UTC;satellite;channel;value;from;to;\r\n"
            "2022-07-20 10:00:20.000;PELIKO-5;Battery Volt;4200;normal;yellow;\r\n"
            "2022-07-20 10:01:00.000;PELIKO-5;Battery Volt;4000;yellow;normal;\r\n");
  EXPECT_NE(run.out.find(folder.File("pass_passes.csv") + " has been written"), std::string::npos);
}

// PASS_GAP_MIN of the conf.ini named: a gap of two hours joins PELIKO-5's two passes; a value
// that cannot be read is told with its line and leaves the default.
struct GapCase {
  const char* name;
  const char* conf;
  std::size_t rows;        // header included
  const char* first_pass;  // the start of the first pass's row
  const char* notice;      // in the error output; "" for none
};

class BatchPassGap : public testing::TestWithParam<GapCase> {};

TEST_P(BatchPassGap, ComesFromConfIni) {
  TempFolder folder;
  WriteBytes(folder.File("pass.kss"), Capture());
  WriteBytes(folder.File("conf.ini"), GetParam().conf);
  WriteBytes(folder.File("limits.ini"), "# none\n");
  const BatchRun run = Batch({"kiss", folder.File("pass.kss"), "--passes", "--config",
                              folder.File("conf.ini"), "--limits", folder.File("limits.ini")});
  ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  const std::vector<std::string> passes = Lines(ReadBytes(folder.File("pass_passes.csv")));
  ASSERT_EQ(passes.size(), GetParam().rows);
  EXPECT_EQ(passes[1].rfind(GetParam().first_pass, 0), 0u) << passes[1];
  if (*GetParam().notice == '\0') {
    EXPECT_EQ(run.err.find("PASS_GAP_MIN"), std::string::npos) << run.err;
  } else {
    EXPECT_NE(run.err.find(folder.File("conf.ini") + " " + GetParam().notice), std::string::npos)
        << run.err;
  }
}

const GapCase kGapCases[] = {
    {"TwoHoursJoinThePasses", "PASS_GAP_MIN=120\n", 3,
     "PELIKO-5;2022-07-20 10:00:00.000;2022-07-20 11:00:00.000;6;361;", ""},
    {"UnreadableValueLeavesTheDefault", "# station\nPASS_GAP_MIN=2h\n", 4,
     "PELIKO-5;2022-07-20 10:00:00.000;2022-07-20 10:01:00.000;5;7;",
     R"(line 2: PASS_GAP_MIN: "2h" is not a whole number of minutes (1 to 10080); the line has no effect)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BatchPassGap, testing::ValuesIn(kGapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the tables' settings come from: a path on the command line is taken from the working
// folder, a path in conf.ini from conf.ini's folder; a key of a conf.ini given that the run does
// not use is named, and an alarm table without any limits says why it is empty. The run works
// in work/, conf.ini lies in etc/.
struct SettingsCase {
  const char* name;
  const char* conf;       // etc/conf.ini, given with --config; nullptr for none
  const char* limits_at;  // where the limits file is written; nullptr for none
  std::vector<std::string> options;
  std::size_t alarm_rows;
  std::string err;  // the whole error output
};

class BatchTableSettings : public testing::TestWithParam<SettingsCase> {};

TEST_P(BatchTableSettings, ComeFromTheirPlaceAndNoneIsSilent) {
  const SettingsCase& c = GetParam();
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "work");
  std::filesystem::create_directories(folder.Path() / "etc");
  WriteBytes(folder.File("work/pass.kss"), Capture());
  if (c.conf != nullptr) WriteBytes(folder.File("etc/conf.ini"), c.conf);
  if (c.limits_at != nullptr) {
    WriteBytes(folder.File(c.limits_at), "Battery Volt = , , 4100, 4300\n");
  }
  test_support::ScopedWorkingFolder work(folder.Path() / "work");
  std::vector<std::string> args{"kiss", "pass.kss"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const BatchRun run = Batch(args);
  ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  EXPECT_EQ(Lines(ReadBytes(folder.File("work/pass_alarms.csv"))).size(), c.alarm_rows + 1);
  EXPECT_EQ(run.err, c.err);
}

const SettingsCase kSettingsCases[] = {
    {"LimitsOptionIsTakenFromTheWorkingFolder",
     nullptr,
     "work/mine.ini",
     {"--alarms", "--limits", "./mine.ini"},
     2,
     ""},
    {"LimitsKeyIsTakenFromTheFolderOfConfIni",
     "LIMITS=mine.ini\n",
     "etc/mine.ini",
     {"--alarms", "--config", "../etc/conf.ini"},
     2,
     ""},
    {"KeysTheRunDoesNotUseAreNamed",
     "TCP_SERVER=127.0.0.1\nLIMITS=gone.ini\nPASS_GAP_MIN=30\n",
     "work/mine.ini",
     {"--alarms", "--config", "../etc/conf.ini", "--limits", "mine.ini"},
     2,
     "tlm-decoder: ../etc/conf.ini: not used by this run: TCP_SERVER, LIMITS, PASS_GAP_MIN (the "
     "batch reads LIMITS for --passes and --alarms unless --limits is given, and PASS_GAP_MIN for "
     "--passes)\n"},
    {"AlarmsWithoutAnyLimitsSaySo",
     "PASS_GAP_MIN=30\n",
     nullptr,
     {"--passes", "--alarms", "--config", "../etc/conf.ini"},
     0,
     "tlm-decoder: --alarms: no limits (no ../etc/limits.ini; give --limits FILE, or LIMITS= in "
     "conf.ini): the alarm table has no rows\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BatchTableSettings, testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BatchPasses, AFileOfSomeoneElsesIsKeptAndTheTableTakesTheNextName) {
  TempFolder folder;
  WriteBytes(folder.File("pass.kss"), Capture());
  WriteBytes(folder.File("pass_passes.csv"), "my own notes\r\n");
  const BatchRun run =
      Batch({"kiss", folder.File("pass.kss"), "--passes", "--limits", folder.File("none.ini")});
  // A --limits file that is not there is an error: nothing would be compared.
  EXPECT_EQ(run.status, headless::kBatchFileFailed);
  EXPECT_NE(run.err.find("cannot read " + folder.File("none.ini")), std::string::npos) << run.err;

  WriteBytes(folder.File("limits.ini"), "Battery Volt = , , 4100\n");
  const BatchRun second =
      Batch({"kiss", folder.File("pass.kss"), "--passes", "--limits", folder.File("limits.ini")});
  ASSERT_EQ(second.status, headless::kBatchSucceeded) << second.err;
  EXPECT_NE(second.err.find("line 1: Battery Volt:"), std::string::npos) << second.err;
  EXPECT_EQ(ReadBytes(folder.File("pass_passes.csv")), "my own notes\r\n");
  EXPECT_EQ(Lines(ReadBytes(folder.File("pass_passes_kss.csv"))).size(), 4u);
}

}  // namespace
