#pragma once
// The event loop's last line of defence: an exception that escapes an event handler would end
// the process in std::terminate with no word of what happened. The guarded application reports
// it in one line on standard error, after the application's name, and ends the event loop with
// exit status 1.
//   tlm-recorder: std::bad_alloc

#include <QCoreApplication>
#include <cstdio>
#include <exception>

namespace live {

template <typename Base>
class GuardedApplication final : public Base {
 public:
  using Base::Base;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return Base::notify(receiver, event);
    } catch (const std::exception& error) {
      Report(error.what());
    } catch (...) {
      Report("unknown error");
    }
    return false;
  }

 private:
  static void Report(const char* what) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), what);
    QCoreApplication::exit(1);
  }
};

}  // namespace live
