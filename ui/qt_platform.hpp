#pragma once
// The platform interface implemented with Qt: the event loop, the override cursor, the key state
// from an application-wide event filter, message boxes, the system clock and time zone, and
// outside programs started as processes with an argument list (never through a shell).

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/platform.hpp"
#include "ui/key_state_filter.hpp"

namespace ui {

class QtPlatform final : public QObject, public core::Platform {
  Q_OBJECT

 public:
  // Installs the key-state filter on the running application.
  explicit QtPlatform(QObject* parent = nullptr);
  ~QtPlatform() override;

  // Lets events run and the window show the progress, at most once every few milliseconds: a
  // job that yields for each of thousands of small files would otherwise spend more on
  // redrawing than on the files.
  void YieldToEventLoop() override;
  // The least time between two yields that let events run (0: every yield does).
  void SetYieldInterval(qint64 milliseconds) { yield_interval_ms_ = milliseconds; }
  void SetBusyPointer(bool busy) override;
  std::int16_t AsyncKeyState(core::Key key) override;
  void ShowMessage(std::string_view text, std::string_view title, core::MessageIcon icon) override;
  core::LocalClockReading LocalNow() override;
  core::TimeZoneInfo TimeZone() override;
  // A program that ends unsuccessfully gives as its reason the last line it wrote to standard
  // error, or else its exit status. Its standard output goes to ours.
  bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                    ProgramFinished on_finished) override;

  // Runs whenever the core may have changed the model outside a window handler: before each
  // yield (so the window shows the progress of a long job) and after a started program's end.
  void SetRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
  // The window that message boxes belong to.
  void SetMessageParent(QWidget* parent) { message_parent_ = parent; }
  // Where programs started by a bare name are looked for before PATH; the executable's folder
  // until the window says otherwise.
  void SetProgramFolder(const QString& folder) { program_folder_ = folder; }

  // A bare name is looked for in the program's folder first, then along PATH; a name with a
  // folder is taken as it is. Empty when there is no such executable.
  static QString FindProgram(const QString& program, const QString& program_folder);

 private:
  void Refresh() const {
    if (refresh_) refresh_();
  }

  KeyStateFilter key_state_;
  // Since the last yield that let events run, and how long after it the next one does.
  QElapsedTimer since_yield_;
  qint64 yield_interval_ms_;
  bool busy_ = false;
  std::function<void()> refresh_;
  QPointer<QWidget> message_parent_;
  QString program_folder_;
};

}  // namespace ui
