#include "ui/qt_platform.hpp"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>

#include "sources/system_clock.hpp"

namespace ui {

namespace {

// Yields closer together than this let no events run: still a hundred a second, which an
// operator does not tell from every time.
constexpr qint64 kYieldIntervalMs = 10;

// The last line of a program's error output that holds more than blanks, without its line end.
std::string LastLine(const QByteArray& output) {
  const QList<QByteArray> lines = output.split('\n');
  for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
    const QByteArray text = line->trimmed();
    if (!text.isEmpty()) return text.toStdString();
  }
  return {};
}

}  // namespace

QtPlatform::QtPlatform(QObject* parent) : QObject(parent), yield_interval_ms_(kYieldIntervalMs) {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->installEventFilter(&key_state_);
  }
}

QtPlatform::~QtPlatform() {
  if (busy_) QApplication::restoreOverrideCursor();
}

void QtPlatform::YieldToEventLoop() {
  if (since_yield_.isValid() && since_yield_.elapsed() < yield_interval_ms_) return;
  Refresh();
  QCoreApplication::processEvents();
  since_yield_.start();
}

void QtPlatform::SetBusyPointer(bool busy) {
  // The pointer is a state, not a stack: setting it twice needs one restore.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

std::int16_t QtPlatform::AsyncKeyState(core::Key key) { return key_state_.Query(key); }

void QtPlatform::ShowMessage(std::string_view text, std::string_view title,
                             core::MessageIcon icon) {
  QMessageBox::Icon box_icon = QMessageBox::Information;
  if (icon == core::MessageIcon::kWarning) box_icon = QMessageBox::Warning;
  if (icon == core::MessageIcon::kCritical) box_icon = QMessageBox::Critical;
  QMessageBox box(box_icon, QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                  QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, message_parent_);
  box.exec();
}

core::LocalClockReading QtPlatform::LocalNow() { return sources::SystemLocalNow(); }

core::TimeZoneInfo QtPlatform::TimeZone() { return sources::SystemTimeZone(); }

QString QtPlatform::FindProgram(const QString& program, const QString& program_folder) {
  if (program.contains(QLatin1Char('/'))) {
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
  }
  QString found = QStandardPaths::findExecutable(program, {program_folder});
  if (found.isEmpty()) found = QStandardPaths::findExecutable(program);
  return found;
}

bool QtPlatform::StartProgram(const std::string& program, const std::vector<std::string>& args,
                              ProgramFinished on_finished) {
  const QString folder =
      program_folder_.isEmpty() ? QCoreApplication::applicationDirPath() : program_folder_;
  const QString path = FindProgram(QString::fromStdString(program), folder);
  if (path.isEmpty()) return false;
  QStringList arguments;
  arguments.reserve(static_cast<qsizetype>(args.size()));
  for (const std::string& arg : args) arguments << QString::fromStdString(arg);

  auto* process = new QProcess(this);
  process->setProgram(path);
  process->setArguments(arguments);
  process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
  connect(process, &QProcess::finished, this,
          [this, process, on_finished](int exit_code, QProcess::ExitStatus status) {
            const bool succeeded = status == QProcess::NormalExit && exit_code == 0;
            std::string reason;
            if (!succeeded) reason = LastLine(process->readAllStandardError());
            if (!succeeded && reason.empty()) {
              reason = status != QProcess::NormalExit
                           ? std::string("the program crashed")
                           : "the program ended with code " + std::to_string(exit_code);
            }
            if (on_finished) on_finished(succeeded, reason);
            process->deleteLater();
            Refresh();
          });
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return false;
  }
  return true;
}

}  // namespace ui
