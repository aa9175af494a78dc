// ALARM_COMMAND under a flood of alarms with a command that leaves a child behind: alarms come at
// a fixed rate for a while, as from a live source whose every beacon crosses a limit, and the
// bench counts the processes the commands left, while they ran, once the AlarmCommand is gone,
// and after a settling time. The command's processes are told apart by a variable in their
// environment that only this run sets.
//   build/bin/alarm_command_flood_bench [--rate 700] [--seconds 60] [--settle 5]
//                                       [--command "sh -c 'sleep 120 & exit 0'"]

#include <dirent.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "live/alarm_command.hpp"

namespace {

const char* Text(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return fallback;
}

int Option(int argc, char** argv, const char* name, int fallback) {
  const char* text = Text(argc, argv, name, nullptr);
  return text == nullptr ? fallback : std::atoi(text);
}

// Processes other than this one whose environment holds `mark` (zombies have none: a zombie
// reaped by nobody is not counted, one still running is).
int MarkedProcesses(const std::string& mark) {
  int count = 0;
  const std::string self = std::to_string(::getpid());
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return -1;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9' || self == entry->d_name) continue;
    std::ifstream in(std::string("/proc/") + entry->d_name + "/environ", std::ios::binary);
    const std::string environment{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    if (environment.find(mark) != std::string::npos) ++count;
  }
  ::closedir(proc);
  return count;
}

core::Alarm SomeAlarm(long n) {
  core::Alarm alarm;
  alarm.record = static_cast<int>(n % 100000);
  alarm.rx_time = "2022-07-20 10:00:20.000";
  alarm.change = {core::Satellite::kPeliko5, 7, 4200, core::Level::kNormal, core::Level::kRed};
  return alarm;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rate = Option(argc, argv, "--rate", 700);
  const int seconds = Option(argc, argv, "--seconds", 60);
  const int settle = Option(argc, argv, "--settle", 5);
  const std::string command_line = Text(argc, argv, "--command", "sh -c 'sleep 120 & exit 0'");
  const std::string mark_value = std::to_string(::getpid());
  ::setenv("ALARM_FLOOD_BENCH", mark_value.c_str(), 1);
  const std::string mark = "ALARM_FLOOD_BENCH=" + mark_value + '\0';

  auto command = std::make_unique<live::AlarmCommand>(command_line, core::RegionalDateFormat("C"));
  long notices = 0;
  QObject::connect(command.get(), &live::AlarmCommand::Notice,
                   [&notices](const std::string&) { ++notices; });
  long raised = 0;
  int most_left = 0;
  QElapsedTimer clock;
  clock.start();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const long due = clock.elapsed() * rate / 1000;
    while (raised < due) command->Run(SomeAlarm(raised++));
  });
  QTimer count;
  QObject::connect(&count, &QTimer::timeout,
                   [&] { most_left = std::max(most_left, MarkedProcesses(mark)); });
  tick.start(1);
  count.start(1000);
  QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  app.exec();
  tick.stop();
  count.stop();
  const double ran_for = static_cast<double>(clock.elapsed()) / 1000;
  const int at_end = MarkedProcesses(mark);
  command.reset();
  const int after_stop = MarkedProcesses(mark);
  QThread::sleep(static_cast<unsigned long>(settle));
  const int after_settle = MarkedProcesses(mark);
  std::printf("command: %s\nalarms raised: %ld in %.1f s (%d a second asked), notices: %ld\n",
              command_line.c_str(), raised, ran_for, rate, notices);
  std::printf(
      "processes of the commands: most seen while running %d, at the end %d, once "
      "stopped %d, %d s later %d\n",
      std::max(most_left, at_end), at_end, after_stop, settle, after_settle);
  return after_settle == 0 ? 0 : 1;
}
