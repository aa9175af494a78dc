#include "live/alarm_command.hpp"

#include <QProcess>
#include <QProcessEnvironment>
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
    if (process_ == nullptr) return;
    timed_out_ = true;
    process_->kill();
  });
}

AlarmCommand::~AlarmCommand() {
  if (process_ == nullptr) return;
  process_->disconnect(this);
  process_->kill();
  process_->waitForFinished(1000);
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
  if (process_ == nullptr) StartNext();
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
  timed_out_ = false;
  connect(process_, &QProcess::finished, this, &AlarmCommand::Ended);
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart) return;
    // No finished signal follows a start that failed.
    Say("cannot start: " + process_->errorString().toStdString(), running_);
    process_->deleteLater();
    process_ = nullptr;
    StartNext();
  });
  process_->start(Text(words_.front()), arguments);
  if (process_ != nullptr && process_->state() != QProcess::NotRunning) {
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
  StartNext();
}

}  // namespace live
