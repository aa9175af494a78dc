#include "live/alarm_command.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "core/command_words.hpp"
#include "forwarding/alarm_message.hpp"
#include "settings/configuration.hpp"

namespace live {

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

std::string DurationText(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

// Whether a process of `group` still runs. A zombie does not: the command's children go to init
// when it ends, and init reaps them when it will (in some containers a second later). /proc is
// read only when the group is not plainly gone.
bool GroupRunning(pid_t group) {
  if (::kill(-group, 0) != 0 && errno == ESRCH) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return true;
  bool running = false;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + entry->d_name + "/stat";
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) continue;  // gone meanwhile
    std::array<char, 512> text{};
    const ssize_t size = ::read(file, text.data(), text.size() - 1);
    ::close(file);
    // "pid (name) state parent group ...": the name may hold blanks and brackets, nothing after
    // it does.
    const char* name_end = size > 0 ? std::strrchr(text.data(), ')') : nullptr;
    char state = 0;
    long parent = 0;
    long its_group = 0;
    if (name_end != nullptr &&
        std::sscanf(name_end + 1, " %c %ld %ld", &state, &parent, &its_group) == 3 &&
        its_group == group && state != 'Z' && state != 'X') {
      running = true;
      break;
    }
  }
  ::closedir(proc);
  return running;
}

void SignalGroup(pid_t group, int signal) { ::kill(-group, signal); }

constexpr std::chrono::milliseconds kGroupCheck{10};

}  // namespace

AlarmCommand::AlarmCommand(const std::string& command_line, core::RegionalDateFormat format,
                           std::chrono::milliseconds timeout, std::size_t queue_limit,
                           QObject* parent)
    : QObject(parent), format_(std::move(format)), timeout_(timeout), queue_limit_(queue_limit) {
  auto split = core::SplitCommandWords(command_line);
  if (auto* words = std::get_if<std::vector<std::string>>(&split)) words_ = std::move(*words);
  problem_ = settings::AlarmCommandProblem(command_line);
  deadline_.setSingleShot(true);
  connect(&deadline_, &QTimer::timeout, this, [this] {
    timed_out_ = true;
    EndGroup();
  });
  grace_.setSingleShot(true);
  connect(&grace_, &QTimer::timeout, this, &AlarmCommand::GraceOver);
  connect(&group_check_, &QTimer::timeout, this, &AlarmCommand::CheckGroupGone);
}

AlarmCommand::~AlarmCommand() {
  if (process_ == nullptr && group_ == 0) return;
  if (process_ != nullptr) process_->disconnect(this);
  // Waits for the command (our child, reaped here) and then for the rest of its group.
  const auto gone_within = [this](std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < limit.count()) {
      if (process_ != nullptr && process_->state() != QProcess::NotRunning) {
        process_->waitForFinished(static_cast<int>(kGroupCheck.count()));
      } else if (group_ == 0 || !GroupRunning(group_)) {
        return true;
      } else {
        QThread::msleep(kGroupCheck.count());
      }
    }
    return false;
  };
  if (!killed_ && group_ != 0) SignalGroup(group_, SIGTERM);
  if (killed_ || !gone_within(kAlarmCommandGrace)) {
    if (group_ != 0) SignalGroup(group_, SIGKILL);
    if (process_ != nullptr) process_->kill();
    gone_within(kAlarmCommandGrace);
  }
  delete process_;
}

void AlarmCommand::Run(const core::Alarm& alarm) {
  if (words_.empty()) return;
  if (queue_.size() >= queue_limit_) {
    if (dropped_++ == 0) {
      emit Notice("ALARM_COMMAND " + words_.front() + ": " + std::to_string(queue_.size()) +
                  " alarms wait already; further alarms are dropped until they go down");
    }
    return;
  }
  queue_.push_back({forwarding::AlarmEnvironment(alarm, format_), core::AlarmLine(alarm, format_)});
  if (!Running()) StartNext();
}

void AlarmCommand::Say(const std::string& what, const Job& job) {
  emit Notice("ALARM_COMMAND " + words_.front() + ": " + what + " (" + job.line + ")");
}

void AlarmCommand::StartNext() {
  if (queue_.empty()) return;
  if (dropped_ > 0) {
    emit Notice("ALARM_COMMAND " + words_.front() + ": " + std::to_string(dropped_) +
                " alarms were dropped while the queue was full");
    dropped_ = 0;
  }
  running_ = std::move(queue_.front());
  queue_.pop_front();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const auto& [name, value] : running_.environment)
    environment.insert(Text(name), Text(value));
  QStringList arguments;
  for (std::size_t i = 1; i < words_.size(); ++i) arguments << Text(words_[i]);
  process_ = new QProcess(this);
  process_->setProcessEnvironment(environment);
  // Standard output is the recorder's own log; what the command says there is not wanted, what
  // it says on standard error goes to ours.
  process_->setStandardOutputFile(QProcess::nullDevice());
  process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Between fork and exec: the command leads a new group, which its children join.
  process_->setChildProcessModifier([] { ::setpgid(0, 0); });
  timed_out_ = false;
  ending_ = false;
  killed_ = false;
  connect(process_, &QProcess::finished, this, &AlarmCommand::Ended);
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    // No finished signal follows a start that failed, and the child that failed has no others.
    Say("cannot start: " + process_->errorString().toStdString(), running_);
    process_->deleteLater();
    process_ = nullptr;
    group_ = 0;
    StartNext();
  });
  process_->start(Text(words_.front()), arguments);
  if (process_ != nullptr && process_->state() != QProcess::NotRunning) {
    group_ = static_cast<pid_t>(process_->processId());
    // The child does the same; whichever comes first, the group exists before it is signalled.
    // Once the child has started the program this fails, harmlessly.
    ::setpgid(group_, group_);
    deadline_.start(timeout_);
  }
}

void AlarmCommand::Ended() {
  deadline_.stop();
  if (timed_out_) {
    Say("still running after " + DurationText(timeout_) + ": killed", running_);
  } else if (process_->exitStatus() == QProcess::CrashExit) {
    Say("killed by a signal", running_);
  } else if (process_->exitCode() != 0) {
    Say("exit status " + std::to_string(process_->exitCode()), running_);
  }
  process_->deleteLater();
  process_ = nullptr;
  if (!ending_ && group_ != 0 && GroupRunning(group_)) {
    Say("left processes running: ended them", running_);
    EndGroup();
  }
  CheckGroupGone();
}

void AlarmCommand::EndGroup() {
  if (ending_ || group_ == 0) return;
  ending_ = true;
  SignalGroup(group_, SIGTERM);
  grace_.start(kAlarmCommandGrace);
  group_check_.start(kGroupCheck);
}

void AlarmCommand::GraceOver() {
  if (!killed_) {
    killed_ = true;
    SignalGroup(group_, SIGKILL);
    if (process_ != nullptr) process_->kill();
    grace_.start(kAlarmCommandGrace);
    return;
  }
  // Still there after SIGKILL: a process stuck in the kernel. Waiting longer would stop every
  // alarm after this one; QProcess reaps the command whenever it ends.
  Say("processes of its group still there after SIGKILL: no longer waited for", running_);
  if (process_ != nullptr) {
    process_->disconnect(this);
    connect(process_, &QProcess::finished, process_, &QObject::deleteLater);
    process_ = nullptr;
  }
  group_ = 0;
  CheckGroupGone();
}

void AlarmCommand::CheckGroupGone() {
  if (process_ != nullptr || (group_ != 0 && GroupRunning(group_))) return;
  group_ = 0;
  grace_.stop();
  group_check_.stop();
  StartNext();
}

}  // namespace live
