// ALARM_COMMAND as the station runs it: real programs started beside the decoder, one at a time,
// their arguments and the alarm's environment handed over unchanged, every failure told, and
// nothing they started left behind (each in a process group of its own, looked up in /proc).

#include "live/alarm_command.hpp"

#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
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

// A process as /proc/<pid>/stat gives it.
struct ProcessEntry {
  pid_t pid = 0;
  char state = 0;  // 'Z': a zombie, dead and waiting for its parent to reap it
  pid_t parent = 0;
  pid_t group = 0;
};

std::vector<ProcessEntry> Processes() {
  std::vector<ProcessEntry> processes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // After the program's name in brackets: state, parent, group. A process gone meanwhile
    // reads as empty (getline, unlike reading the buffer whole, does not throw then).
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    std::getline(file, stat);
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 1));
    ProcessEntry process{static_cast<pid_t>(std::stol(name))};
    if (fields >> process.state >> process.parent >> process.group) processes.push_back(process);
  }
  return processes;
}

// What is left of `group` that is ours: a process still running, or a zombie of ours. A zombie
// handed to init is init's to reap, whenever it does.
std::size_t LeftOfGroup(pid_t group) {
  std::size_t count = 0;
  for (const ProcessEntry& process : Processes()) {
    if (process.group == group && (process.state != 'Z' || process.parent == ::getpid())) ++count;
  }
  return count;
}

// The children of this process that lead a group of their own: the command just started.
std::vector<pid_t> ChildrenLeadingAGroup() {
  std::vector<pid_t> leaders;
  for (const ProcessEntry& process : Processes()) {
    if (process.parent == ::getpid() && process.group == process.pid)
      leaders.push_back(process.pid);
  }
  return leaders;
}

enum class Ending { kItself, kTimeout, kDestroyed };

struct GroupCase {
  const char* name;
  // A shell script; `report` writes the group of the child started last ($!) into the file
  // that the test waits for.
  const char* script;
  Ending ending;
  const char* notice;  // the one line after "ALARM_COMMAND sh: ", up to the alarm's line
};

class AlarmCommandGroup : public testing::TestWithParam<GroupCase> {};

// However the command ends (by itself, at its timeout, or with the station), nothing it started
// is left: not the children it leaves in the background, not those that ignore SIGTERM.
TEST_P(AlarmCommandGroup, NothingItStartedIsLeftOnceItHasEnded) {
  test_support::TempFolder folder;
  const std::string report = folder.File("child-group");
  const std::string line = std::string(
                               "sh -c 'out=$1; report() { cut -d\" \" -f5 /proc/$!/stat > "
                               "\"$out.part\"; mv \"$out.part\" \"$out\"; }; ") +
                           GetParam().script + "' sh '" + report + "'";
  auto command = std::make_unique<live::AlarmCommand>(line, core::RegionalDateFormat("C"),
                                                      std::chrono::milliseconds(1000));
  Notices notices(*command);
  command->Run(BatteryAlarm());
  // Before any event is handled the command cannot have been reaped: it is there, in a group of
  // its own, not in ours.
  const std::vector<pid_t> leaders = ChildrenLeadingAGroup();
  ASSERT_EQ(leaders.size(), 1u);
  const pid_t group = leaders.front();
  ASSERT_NE(group, ::getpgrp());

  switch (GetParam().ending) {
    case Ending::kItself:
    case Ending::kTimeout:
      ASSERT_TRUE(RunEventsUntil([&] { return !command->Running(); }, 60000));
      break;
    case Ending::kDestroyed:
      ASSERT_TRUE(RunEventsUntil([&] { return std::filesystem::exists(report); }, 60000));
      command.reset();
      break;
  }
  // A command slowed down so much that the timeout came first has started no child to check.
  if (std::filesystem::exists(report)) {
    EXPECT_EQ(std::stol(test_support::ReadBytes(report)), group) << "the children share its group";
  }
  EXPECT_TRUE(RunEventsUntil([&] { return LeftOfGroup(group) == 0; }, 60000))
      << LeftOfGroup(group) << " processes left in group " << group;
  if (GetParam().notice == nullptr) {
    EXPECT_TRUE(notices.lines.empty()) << notices.lines.front();
  } else {
    ASSERT_EQ(notices.lines.size(), 1u);
    EXPECT_EQ(notices.lines[0],
              std::string("ALARM_COMMAND sh: ") + GetParam().notice +
                  " (ALARM 2022-07-20 10:00:20.000 UTC PELIKO-5 Battery Volt 4200: normal -> "
                  "yellow)");
  }
}

constexpr const char* kForkingLoop = "sleep 300 & report; while :; do sleep 300 & sleep 0.01; done";
constexpr const char* kIgnoringTerm =
    "trap \"\" TERM; sleep 300 & report; while :; do sleep 1; done";

const GroupCase kGroupCases[] = {
    {"ALeftChildIsEnded", "sleep 300 & report", Ending::kItself,
     "left processes running: ended them"},
    {"ALeftChildIgnoringSigtermIsKilled", "(trap \"\" TERM; exec sleep 300) & report",
     Ending::kItself, "left processes running: ended them"},
    {"AForkingLoopEndsAtItsTimeout", kForkingLoop, Ending::kTimeout,
     "still running after 1 s: killed"},
    {"AForkingLoopEndsWithTheStation", kForkingLoop, Ending::kDestroyed, nullptr},
    {"ACommandIgnoringSigtermIsKilledAtItsTimeout", kIgnoringTerm, Ending::kTimeout,
     "still running after 1 s: killed"},
    {"ACommandIgnoringSigtermIsKilledWithTheStation", kIgnoringTerm, Ending::kDestroyed, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, AlarmCommandGroup, testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A flood of alarms with a command that leaves a child each time: every command ran in a group of
// its own, and once the last has ended, none of those groups has a process left.
TEST(AlarmCommand, AFloodOfCommandsLeavingChildrenLeavesNoProcess) {
  test_support::TempFolder folder;
  const std::string groups = folder.File("groups");
  live::AlarmCommand command(
      "sh -c 'echo $$ $(cut -d\" \" -f5 /proc/$$/stat) >> \"$1\"; sleep 300 & exit 0' sh '" +
          groups + "'",
      core::RegionalDateFormat("C"));
  Notices notices(command);
  for (int i = 0; i < 200; ++i) command.Run(BatteryAlarm());
  ASSERT_TRUE(RunEventsUntil([&] { return !command.Running() && command.Waiting() == 0; }, 120000));

  std::istringstream lines(test_support::ReadBytes(groups));
  std::size_t commands = 0;
  pid_t leader = 0;
  pid_t group = 0;
  while (lines >> leader >> group) {
    ++commands;
    ASSERT_EQ(group, leader) << "each command leads its own group";
    EXPECT_TRUE(RunEventsUntil([&] { return LeftOfGroup(group) == 0; }, 60000))
        << "group " << group;
  }
  EXPECT_EQ(commands, 1 + live::kAlarmCommandQueue);  // the rest was dropped
  EXPECT_EQ(std::count_if(notices.lines.begin(), notices.lines.end(),
                          [](const std::string& line) {
                            return line.find(": left processes running: ended them (") !=
                                   std::string::npos;
                          }),
            static_cast<long>(commands));
}

TEST(AlarmCommand, ALineThatCannotBeSplitSaysWhy) {
  live::AlarmCommand command("page-me 'unfinished", core::RegionalDateFormat("C"));
  EXPECT_FALSE(command.Configured());
  EXPECT_EQ(command.Problem(), "ALARM_COMMAND cannot be used: a single quote is not closed");
}

}  // namespace
