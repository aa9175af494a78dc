// The window with a whole capture open, as big as the operator's archive gets: how long the
// open takes, the peak memory, and what each way of looking at the records costs through to the
// drawn chart, on the row axis and on the time axis (there as the default line, then as bars
// with B ticked). Every action should stay below 50 ms at ten million records.
// bench/window_scale.sh runs it on generated captures of 1,000,000 and 10,000,000 beacons and
// sets the two side by side.
//   build/bin/window_scale_bench CAPTURE [REPEATS]     (QT_QPA_PLATFORM=offscreen by default)
// Prints the open's wall time and the records, then one line per axis and action: the median
// and the slowest of REPEATS (default 9) times in milliseconds, then the peak resident memory
// of the process (VmHWM).
//   records 1000000  open 2.41 s
//   rows  channel click      median   12.3 ms  max   15.0 ms
//   ...
//   peak resident 180 MB

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/session.hpp"
#include "ui/chart_view.hpp"
#include "ui/form1.hpp"
#include "ui/qt_platform.hpp"
#include "ui/window_fonts.hpp"

namespace {

// Runs the event loop until a zero-delay timer fires: the window has drawn what was pending and
// takes input again.
void UntilWindowAnswers() {
  bool answered = false;
  QTimer::singleShot(0, [&answered] { answered = true; });
  while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The process's peak resident memory in megabytes, from /proc/self/status.
long PeakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes / 1024;
    }
  }
  return -1;
}

// `action` run `repeats` times, each through to the drawn window: median and slowest in ms.
void Time(const char* axis, const char* name, int repeats, const std::function<void(int)>& action) {
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    QElapsedTimer timer;
    timer.start();
    action(i);
    UntilWindowAnswers();
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(times.begin(), times.end());
  std::printf("%-5s %-18s median %8.1f ms  max %8.1f ms\n", axis, name, times[times.size() / 2],
              times.back());
  std::fflush(stdout);
}

class Actions {
 public:
  explicit Actions(ui::Form1& window) : window_(window), chart_(*window.Chart()) {}

  void Run(const char* axis, int repeats) {
    // Channels a click moves between, so that every click draws a new chart.
    static constexpr int kChannels[] = {0, 7, 8, 12, 15, 20, 30, 33};
    Time(axis, "channel click", repeats,
         [this](int i) { window_.Option1_Click(kChannels[i % std::size(kChannels)]); });
    Time(axis, "group chart", repeats, [this](int i) {
      static constexpr int kMembers[] = {9, 14, 16};
      Key(QEvent::KeyPress, Qt::ShiftModifier);
      window_.Option1_Click(kMembers[i % std::size(kMembers)]);
      Key(QEvent::KeyRelease, Qt::NoModifier);
    });
    window_.Option1_Click(7);
    UntilWindowAnswers();
    const QRect plot = chart_.axisRect()->rect();
    // In and out by turns, so the view keeps most records in it.
    Time(axis, "wheel notch", repeats, [this, plot](int i) {
      const QPointF at = plot.center();
      QWheelEvent wheel(at, chart_.mapToGlobal(at), QPoint(), QPoint(0, i % 2 == 0 ? 120 : -120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(&chart_, &wheel);
    });
    // Positions sweep the plot, so every lookup lands somewhere else.
    Time(axis, "hover", repeats, [this, plot](int i) {
      const QPointF at(plot.left() + (i * 37) % plot.width(),
                       plot.top() + (i * 11) % plot.height());
      QMouseEvent move(QEvent::MouseMove, at, chart_.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QCoreApplication::sendEvent(&chart_, &move);
    });
    Time(axis, "click to record", repeats, [this, plot](int i) {
      const QPointF at(plot.left() + (i * 37) % plot.width(), plot.center().y());
      const QPointF global = chart_.mapToGlobal(at);
      QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QCoreApplication::sendEvent(&chart_, &press);
      QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QCoreApplication::sendEvent(&chart_, &release);
    });
  }

 private:
  // The group modifier goes through the window, which tells the core the key is newly down.
  void Key(QEvent::Type type, Qt::KeyboardModifiers modifiers) {
    QKeyEvent key(type, Qt::Key_Shift, modifiers);
    QApplication::sendEvent(&window_, &key);
  }

  ui::Form1& window_;
  ui::ChartView& chart_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_scale_bench CAPTURE [REPEATS]\n");
    return 2;
  }
  const std::string path = argv[1];
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::SansFont(ui::kDefaultPointSize));

  ui::QtPlatform platform;
  core::Session session(platform);
  ui::Form1 window(session, platform);
  window.show();
  UntilWindowAnswers();

  QElapsedTimer timer;
  timer.start();
  window.OpenCommandLineFiles({path});
  UntilWindowAnswers();
  std::printf("records %d  open %.2f s\n", session.RecordCount(),
              static_cast<double>(timer.nsecsElapsed()) / 1e9);
  std::fflush(stdout);

  Actions actions(window);
  actions.Run("rows", repeats);
  Time("time", "time axis on", 1, [&window](int) { window.MnuTimeAxis_Click(true); });
  actions.Run("time", repeats);
  window.Check1_Click(true);
  actions.Run("bars", repeats);
  std::printf("peak resident %ld MB\n", PeakResidentMegabytes());
  return 0;
}
