// ALARM_COMMAND as the station runs it: real programs started beside the decoder, one at a time,
// their arguments and the alarm's environment handed over unchanged, every failure told.

#include "live/alarm_command.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/live/live_test_support.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::RunEventsUntil;

core::Alarm BatteryAlarm() {
  core::Alarm alarm;
  alarm.record = 3;
  alarm.rx_time = "2022-07-20 10:00:20.000";
  alarm.change = {core::Satellite::kPeliko5, 7, 4200, core::Level::kNormal, core::Level::kYellow};
  return alarm;
}

struct Notices {
  explicit Notices(live::AlarmCommand& command) {
    QObject::connect(&command, &live::AlarmCommand::Notice,
                     [this](const std::string& line) { lines.push_back(line); });
  }
  std::vector<std::string> lines;
};

// A script in a folder whose name has a blank writes its arguments, one a line in brackets, and
// the alarm's variables into a file beside it.
TEST(AlarmCommand, ArgumentsWithBlanksAndQuotesAndTheAlarmReachTheProgramUnchanged) {
  test_support::TempFolder folder;
  std::filesystem::create_directory(folder.Folder() + "/my tools");
  const std::string script =
      folder.Write("my tools/record args",
                   "#!/bin/sh\n"
                   "out=\"$(dirname \"$0\")/out\"\n"
                   "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out.part\"\n"
                   "env | grep '^TLM_' | sort >> \"$out.part\"\n"
                   "mv \"$out.part\" \"$out\"\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const std::string line = "'" + script + "' \"two  words\" 'say \"hi\"' it\\'s back\\\\slash ''";
  live::AlarmCommand command(line, core::RegionalDateFormat("C"));
  Notices notices(command);
  ASSERT_TRUE(command.Configured()) << command.Problem();

  command.Run(BatteryAlarm());
  const std::string out = folder.Folder() + "/my tools/out";
  ASSERT_TRUE(RunEventsUntil([&] { return std::filesystem::exists(out); }));
  ASSERT_TRUE(RunEventsUntil([&] { return !command.Running(); }));
  EXPECT_EQ(test_support::ReadBytes(out),
            "[two  words]\n[say \"hi\"]\n[it's]\n[back\\slash]\n[]\n"
            "TLM_ALARM=ALARM 2022-07-20 10:00:20.000 UTC PELIKO-5 Battery Volt 4200: normal -> "
            "yellow\n"
            "TLM_CHANNEL=Battery Volt\nTLM_FROM=normal\nTLM_LEVEL=yellow\nTLM_SATELLITE=PELIKO-5\n"
            "TLM_TIME=2022-07-20T10:00:20.000Z\nTLM_VALUE=4200\n");
  EXPECT_TRUE(notices.lines.empty()) << notices.lines.front();
}

struct FailureCase {
  const char* name;
  const char* command;
  const char* program;
  const char* notice_start;  // after "ALARM_COMMAND <program>: "
};

class AlarmCommandFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(AlarmCommandFailure, IsALineWithItsReasonAndTheNextAlarmStillRuns) {
  live::AlarmCommand command(GetParam().command, core::RegionalDateFormat("C"),
                             std::chrono::milliseconds(300));
  Notices notices(command);
  command.Run(BatteryAlarm());
  command.Run(BatteryAlarm());  // waits for the first
  ASSERT_TRUE(RunEventsUntil([&] { return notices.lines.size() == 2; }));
  ASSERT_TRUE(RunEventsUntil([&] { return !command.Running() && command.Waiting() == 0; }));
  const std::string program = GetParam().program;
  for (const std::string& line : notices.lines) {
    EXPECT_EQ(line.rfind("ALARM_COMMAND " + program + ": " + GetParam().notice_start, 0), 0u)
        << line;
    EXPECT_NE(line.find("(ALARM 2022-07-20 10:00:20.000 UTC PELIKO-5 Battery Volt"),
              std::string::npos)
        << line;
  }
}

const FailureCase kFailureCases[] = {
    {"MissingProgram", "/nonexistent/page-me --now", "/nonexistent/page-me", "cannot start: "},
    {"NonZeroExit", "sh -c 'exit 3'", "sh", "exit status 3 "},
    {"KilledBySignal", "sh -c 'kill -9 $$'", "sh", "killed by a signal "},
    {"HangingCommandIsKilledAfterItsTimeout", "sleep 30", "sleep",
     "still running after 300 ms: killed "},
};

INSTANTIATE_TEST_SUITE_P(Cases, AlarmCommandFailure, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One at a time, a bounded queue behind it: what does not fit is dropped and counted.
TEST(AlarmCommand, OneRunsAtATimeAndWhatDoesNotFitTheQueueIsDroppedAndCounted) {
  live::AlarmCommand command("sleep 30", core::RegionalDateFormat("C"),
                             std::chrono::milliseconds(200), 2);
  Notices notices(command);
  for (int i = 0; i < 5; ++i) command.Run(BatteryAlarm());
  EXPECT_TRUE(command.Running());
  EXPECT_EQ(command.Waiting(), 2u);
  ASSERT_EQ(notices.lines.size(), 1u);
  EXPECT_EQ(notices.lines[0],
            "ALARM_COMMAND sleep: 2 alarms wait already; further alarms are dropped until they go "
            "down");
  // The first is killed at its timeout; the next starts and says what was dropped.
  ASSERT_TRUE(RunEventsUntil([&] { return notices.lines.size() >= 3; }));
  EXPECT_EQ(notices.lines[1].rfind("ALARM_COMMAND sleep: still running after 200 ms: killed", 0),
            0u);
  EXPECT_EQ(notices.lines[2],
            "ALARM_COMMAND sleep: 2 alarms were dropped while the queue was full");
  EXPECT_EQ(command.Waiting(), 1u);
}

TEST(AlarmCommand, ALineThatCannotBeSplitSaysWhy) {
  live::AlarmCommand command("page-me 'unfinished", core::RegionalDateFormat("C"));
  EXPECT_FALSE(command.Configured());
  EXPECT_EQ(command.Problem(), "ALARM_COMMAND cannot be used: a single quote is not closed");
}

}  // namespace
