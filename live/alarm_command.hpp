#pragma once
// ALARM_COMMAND: a program of the operator's run for every alarm of the live sources (a level
// change, a satellite stale or fresh again), with the alarm in its environment
// (forwarding/alarm_message.hpp: TLM_SATELLITE, TLM_CHANNEL, TLM_VALUE, TLM_LEVEL, TLM_TIME, ...).
// The line is split into the program and its arguments without a shell (core/command_words.hpp),
// so nothing in it is expanded; a program without a "/" is looked for in PATH.
//   ALARM_COMMAND=notify-send "Telemetry alarm"   => notify-send ["Telemetry alarm"], env TLM_*
// One runs at a time: the alarms that come meanwhile wait, at most kAlarmCommandQueue of them;
// beyond that they are dropped, with a line when the dropping starts and one with the count when
// a command starts again. The command never holds up the decoder: it runs beside it.
//
// Each command leads a process group of its own, and the whole group is ended: at the timeout,
// when the command has ended but left processes in it (a child in the background), and when this
// object goes (the window or the recorder stopping). Ending is SIGTERM to the group, then SIGKILL
// after kAlarmCommandGrace for what still runs; the next command starts once nothing in the group
// runs. The command itself is our child and reaped as such; its children, handed to init when it
// ends, are init's to reap once killed. A program that leaves the group on purpose (setsid, a
// daemon) is not followed. Every failure is a line with its reason:
//   ALARM_COMMAND /usr/local/bin/page-me: cannot start: No such file or directory
//   ALARM_COMMAND /usr/local/bin/page-me: exit status 3 (ALARM ... PELIKO-5 Battery Volt ...)
//   ALARM_COMMAND /usr/local/bin/page-me: killed by a signal (...)
//   ALARM_COMMAND /usr/local/bin/page-me: still running after 30 s: killed with its group (...)
//   ALARM_COMMAND /usr/local/bin/page-me: left processes running: ended them (...)

#include <sys/types.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/alarm_monitor.hpp"
#include "core/date_time.hpp"

class QProcess;

namespace live {

inline constexpr std::size_t kAlarmCommandQueue = 100;
inline constexpr std::chrono::milliseconds kAlarmCommandTimeout{30000};
// Between SIGTERM and SIGKILL to a command's group, and again for SIGKILL to take effect.
inline constexpr std::chrono::milliseconds kAlarmCommandGrace{2000};

class AlarmCommand final : public QObject {
  Q_OBJECT

 public:
  // `command_line` as conf.ini's ALARM_COMMAND gives it; empty runs nothing.
  AlarmCommand(const std::string& command_line, core::RegionalDateFormat format,
               std::chrono::milliseconds timeout = kAlarmCommandTimeout,
               std::size_t queue_limit = kAlarmCommandQueue, QObject* parent = nullptr);
  // A command still running is ended with its whole group; this waits at most twice
  // kAlarmCommandGrace, for a group that ignores SIGTERM.
  ~AlarmCommand() override;

  // Whether there is a command to run, and why not when the line cannot be split.
  bool Configured() const { return !words_.empty(); }
  const std::string& Problem() const { return problem_; }

  // Runs the command for `alarm` now, or when the one running and its group have ended.
  void Run(const core::Alarm& alarm);
  // The command or a process of its group still runs.
  bool Running() const { return process_ != nullptr || group_ != 0; }
  std::size_t Waiting() const { return queue_.size(); }

 signals:
  // A failure, a kill or a drop, as a line for the frame log or the recorder's output.
  void Notice(const std::string& line);

 private:
  struct Job {
    std::vector<std::pair<std::string, std::string>> environment;
    std::string line;  // the alarm's line, for the notices
  };
  void StartNext();
  void Ended();
  void EndGroup();
  void GraceOver();
  void CheckGroupGone();
  void Say(const std::string& what, const Job& job);

  std::vector<std::string> words_;
  std::string problem_;
  core::RegionalDateFormat format_;
  std::chrono::milliseconds timeout_;
  std::size_t queue_limit_;
  std::deque<Job> queue_;
  QProcess* process_ = nullptr;
  pid_t group_ = 0;  // the running command's process group, 0 once nothing in it runs
  Job running_;
  bool timed_out_ = false;
  bool ending_ = false;  // SIGTERM went to the group
  bool killed_ = false;  // and SIGKILL after it
  QTimer deadline_;
  QTimer grace_;
  QTimer group_check_;
  std::size_t dropped_ = 0;
};

}  // namespace live
