// The main window with a million decoded records: what a channel click, a group chart and a
// mouse-wheel zoom notch cost as bars and as lines, and what a frame log repaint costs, each
// through to the drawn widget. Every chart figure should stay below 50 ms. Pointing at the chart
// (the read-out of the nearest point) should stay below 16 ms, one frame of the screen, and a
// click on the chart shows its record in the fields.
//   build/bin/ui_bench   (QT_QPA_PLATFORM=offscreen unless another platform is set)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWheelEvent>
#include <memory>
#include <random>

#include "core/beacon_decoder.hpp"
#include "core/session.hpp"
#include "core/view_choices.hpp"
#include "tools/beacon_builder.hpp"
#include "ui/chart_view.hpp"
#include "ui/form1.hpp"
#include "ui/frame_log_view.hpp"
#include "ui/qt_platform.hpp"

namespace {

// A long archive: a year of beacons from both satellites.
constexpr int kRecords = 1000000;
// The frame log holds fewer, longer lines: a million of them would be half a gigabyte.
constexpr int kLogLines = 100000;

struct Bench {
  ui::QtPlatform platform;
  core::Session session{platform};
  std::unique_ptr<ui::Form1> window;

  Bench() {
    window = std::make_unique<ui::Form1>(session, platform);
    window->show();
    std::mt19937 rng(42);
    char stamp[40];
    for (int i = 0; i < kRecords; ++i) {
      const std::uint32_t obc = 1658311872u + 30u * static_cast<std::uint32_t>(i);
      session.frame_buffer.Store(1, tools::MakeBeacon(tools::RandomBeaconFields(rng, obc)));
      std::snprintf(stamp, sizeof stamp, "2022-%02d-%02d %02d:%02d:%02d.000 UTC", 1 + i / 86400,
                    1 + i / 2880 % 30, i / 120 % 24, i / 2 % 60, i % 2 * 30);
      session.current_rx_time = stamp;
      core::DecodeFrame(session);
    }
    window->Render();
    QCoreApplication::processEvents();
  }

  // Paints what the handler left dirty, so the timing covers the drawn chart.
  static void Flush() { QCoreApplication::processEvents(); }

  void PressShift() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QApplication::sendEvent(window.get(), &press);
  }
  void ReleaseShift() {
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &release);
  }
};

Bench& Shared() {
  static Bench* bench = new Bench;  // lives until the process ends, with the application
  return *bench;
}

// Channels a click moves between, so that every click draws a new chart.
constexpr int kChannels[] = {0, 7, 8, 12, 15, 20, 30, 33};

void BM_ChannelClick(benchmark::State& state, bool bars) {
  Bench& bench = Shared();
  bench.session.display.chart_style_checked = bars;
  std::size_t i = 0;
  for (auto _ : state) {
    bench.window->Option1_Click(kChannels[i++ % std::size(kChannels)]);
    Bench::Flush();
  }
  state.counters["rows"] = bench.window->Chart()->Shown().row_count;
  bench.session.display.chart_style_checked = true;
}
BENCHMARK_CAPTURE(BM_ChannelClick, Bars, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChannelClick, Line, false)->Unit(benchmark::kMillisecond);

// Shift newly pressed, then a click on a group member: the three-series chart.
void BM_GroupChart(benchmark::State& state, bool bars) {
  Bench& bench = Shared();
  bench.session.display.chart_style_checked = bars;
  bench.window->Option1_Click(bars ? 0 : 7);  // leaves the chart type the group will take
  std::size_t i = 0;
  constexpr int kMembers[] = {9, 14, 16};
  for (auto _ : state) {
    state.PauseTiming();
    bench.PressShift();
    state.ResumeTiming();
    bench.window->Option1_Click(kMembers[i++ % std::size(kMembers)]);
    Bench::Flush();
    state.PauseTiming();
    bench.ReleaseShift();
    state.ResumeTiming();
  }
  state.counters["series"] = bench.window->Chart()->plottableCount();
  bench.session.display.chart_style_checked = true;
}
BENCHMARK_CAPTURE(BM_GroupChart, Bars, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GroupChart, Line, false)->Unit(benchmark::kMillisecond);

// A mouse-wheel notch over the chart, in and out by turns so the view keeps most rows: the
// rows in view are decimated again and the chart is drawn.
void BM_WheelZoomNotch(benchmark::State& state, bool bars) {
  Bench& bench = Shared();
  bench.session.display.chart_style_checked = bars;
  bench.window->Option1_Click(7);
  Bench::Flush();
  ui::ChartView* chart = bench.window->Chart();
  const QPointF centre = chart->axisRect()->center();
  int direction = 1;
  for (auto _ : state) {
    QWheelEvent event(centre, chart->mapToGlobal(centre), QPoint(), QPoint(0, 120 * direction),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart, &event);
    Bench::Flush();
    direction = -direction;
  }
  state.counters["rows"] = chart->Shown().row_count;
  bench.session.display.chart_style_checked = true;
}
BENCHMARK_CAPTURE(BM_WheelZoomNotch, Bars, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WheelZoomNotch, Line, false)->Unit(benchmark::kMillisecond);

// The chart of channel 7 over a million records, on the row or the time axis, drawn: its plot.
QRect DrawnPlot(Bench& bench, bool time_axis) {
  core::SetTimeAxis(bench.session, time_axis);
  bench.window->Option1_Click(7);
  bench.window->Render();
  Bench::Flush();
  return bench.window->Chart()->axisRect()->rect();
}

// The "Time axis" command over a million records, on and off by turns: the rows are placed by
// reception time (one series per satellite) or side by side again, and the chart is drawn.
void BM_TimeAxisSwitch(benchmark::State& state) {
  Bench& bench = Shared();
  DrawnPlot(bench, false);
  bool on = true;
  for (auto _ : state) {
    bench.window->MnuTimeAxis_Click(on);
    Bench::Flush();
    on = !on;
  }
  state.counters["series"] = bench.window->Chart()->plottableCount();
  core::SetTimeAxis(bench.session, false);
}
BENCHMARK(BM_TimeAxisSwitch)->Unit(benchmark::kMillisecond);

// The pointer moves over the chart of a million records: the nearest point is looked up and the
// read-out shows it. Positions sweep the plot so that every lookup lands somewhere else.
void BM_HoverReadout(benchmark::State& state, bool time_axis) {
  Bench& bench = Shared();
  const QRect plot = DrawnPlot(bench, time_axis);
  ui::ChartView* chart = bench.window->Chart();
  int step = 0;
  for (auto _ : state) {
    const QPointF at(plot.left() + (step * 37) % plot.width(),
                     plot.top() + (step * 11) % plot.height());
    ++step;
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
    Bench::Flush();
  }
  state.counters["rows"] = chart->Shown().row_count;
  core::SetTimeAxis(bench.session, false);
}
BENCHMARK_CAPTURE(BM_HoverReadout, Rows, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HoverReadout, Time, true)->Unit(benchmark::kMillisecond);

// A click on a point of the chart of a million records: the record is found, the navigator
// goes there and the fields show it.
void BM_ClickToRecord(benchmark::State& state, bool time_axis) {
  Bench& bench = Shared();
  const QRect plot = DrawnPlot(bench, time_axis);
  ui::ChartView* chart = bench.window->Chart();
  int step = 0;
  for (auto _ : state) {
    const QPointF at(plot.left() + (step * 37) % plot.width(), plot.center().y());
    ++step;
    const QPointF global = chart->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &release);
    Bench::Flush();
  }
  state.counters["record"] = bench.session.display.navigator.value;
  core::SetTimeAxis(bench.session, false);
}
BENCHMARK_CAPTURE(BM_ClickToRecord, Rows, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClickToRecord, Time, true)->Unit(benchmark::kMillisecond);

// 100,000 log lines of 540 characters; each step scrolls one page and repaints the view.
void BM_FrameLogPageDown(benchmark::State& state) {
  Bench& bench = Shared();
  core::FrameLog& log = bench.session.display.frame_log;
  if (log.LineCount() < static_cast<std::size_t>(kLogLines)) {
    const std::string line =
        "2022-07-20 10:11:12.345 UTC | " + std::string(504, 'A') + "012345\r\n";
    for (int i = 0; i < kLogLines; ++i) log.Append(line);
  }
  bench.window->findChild<QTabBar*>(QStringLiteral("SSTab1Strip"))->setCurrentIndex(1);
  bench.window->Render();
  auto* view = bench.window->findChild<ui::FrameLogView*>(QStringLiteral("Text5"));
  QScrollBar* bar = view->verticalScrollBar();
  for (auto _ : state) {
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    if (bar->value() == bar->maximum()) bar->setValue(0);
    view->viewport()->repaint();
  }
  bench.window->findChild<QTabBar*>(QStringLiteral("SSTab1Strip"))->setCurrentIndex(0);
}
BENCHMARK(BM_FrameLogPageDown)->Unit(benchmark::kMicrosecond);

}  // namespace
