#pragma once
// Helpers of the live tests: running the event loop until a condition holds (the limit only
// keeps a broken test from hanging; no test asserts how long anything took), and a port on
// 127.0.0.1 that nobody listens on.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <fstream>
#include <functional>
#include <string>

// AddressSanitizer holds freed memory back on purpose, so a peak memory figure says nothing there.
#if defined(__SANITIZE_ADDRESS__)
#define TLM_MEMORY_FIGURES_MEAN_NOTHING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TLM_MEMORY_FIGURES_MEAN_NOTHING 1
#endif
#endif

namespace test_support {

inline bool RunEventsUntil(const std::function<bool()>& done, int limit_ms = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limit_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// Runs the event loop for a while, for checks that something does NOT happen.
inline void RunEventsFor(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

// A port the system handed out and took back again.
inline quint16 UnusedPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();
}

// A process's peak resident memory in kB (Linux's VmHWM), this process's by default; -1 when it
// cannot be read.
inline long PeakKilobytes(const std::string& pid = "self") {
  std::ifstream status("/proc/" + pid + "/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 10, '\n');
  }
  return -1;
}

}  // namespace test_support
