// The window's watch views with long histories: the Passes table's pass list following a
// million records from scratch (what bringing the tab to the front costs after opening an
// archive) and one live record more; the Alarms tab paging through the 20,000 alarms it keeps
// and taking in one new alarm, each through to the repainted table. A live beacon's share
// should stay far below a frame of the screen (16 ms), whatever the history.
//   build/bin/watch_bench   (QT_QPA_PLATFORM=offscreen unless another platform is set)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>
#include <random>

#include "core/beacon_decoder.hpp"
#include "core/pass_list.hpp"
#include "core/session.hpp"
#include "sources/clock.hpp"
#include "tools/beacon_builder.hpp"
#include "ui/form1.hpp"
#include "ui/qt_platform.hpp"

namespace {

constexpr int kRecords = 1000000;
constexpr int kAlarmTab = 2;

// A beacon every 30 s in passes of ten minutes, six passes a day; Number Resets takes turns
// between normal and red, so that every record is an alarm.
struct Bench {
  QTemporaryDir folder;
  ui::QtPlatform platform;
  core::Session session{platform, core::RegionalDateFormat("C")};
  std::unique_ptr<ui::Form1> window;
  std::mt19937 rng{42};

  Bench() {
    QFile limits(folder.filePath(QStringLiteral("limits.ini")));
    limits.open(QIODevice::WriteOnly);
    limits.write("Number Resets = , , 100, 200\n");
    limits.close();
    QFile conf(folder.filePath(QStringLiteral("conf.ini")));
    conf.open(QIODevice::WriteOnly);
    conf.write("LIMITS=" + limits.fileName().toLocal8Bit() + "\n");
    conf.close();
    window = std::make_unique<ui::Form1>(session, platform, QString(),
                                         ui::StartOptions{conf.fileName().toStdString(), {}});
    window->show();
    for (int i = 0; i < kRecords; ++i) Decode(i);
    session.alarms.CatchUp(session);
    window->Render();
    QCoreApplication::processEvents();
  }

  void Decode(int i) {
    const std::uint32_t seconds =
        1658275200u + static_cast<std::uint32_t>(i / 20 * 14400 + i % 20 * 30);
    tools::BeaconFields fields = tools::RandomBeaconFields(rng, seconds);
    tools::SetChannel(fields, 4, i % 2 == 0 ? 50 : 250);
    session.frame_buffer.Store(1, tools::MakeBeacon(fields));
    session.current_rx_time = sources::UtcStampText(std::int64_t{seconds} * 1000) + " UTC";
    core::DecodeFrame(session);
  }
};

Bench& Shared() {
  static Bench* bench = new Bench;  // lives until the process ends, with the application
  return *bench;
}

void BM_PassListFromScratch(benchmark::State& state) {
  Bench& bench = Shared();
  for (auto _ : state) {
    core::PassList passes;
    passes.CatchUp(bench.session);
    benchmark::DoNotOptimize(passes.Count());
  }
}
BENCHMARK(BM_PassListFromScratch)->Unit(benchmark::kMillisecond);

void BM_PassListOneLiveRecord(benchmark::State& state) {
  Bench& bench = Shared();
  core::PassList passes;
  passes.CatchUp(bench.session);
  int next = bench.session.RecordCount();
  for (auto _ : state) {
    state.PauseTiming();
    bench.Decode(next++);
    state.ResumeTiming();
    passes.CatchUp(bench.session);
  }
}
BENCHMARK(BM_PassListOneLiveRecord)->Unit(benchmark::kMicrosecond);

// Each step scrolls one page of the alarm list and repaints it.
void BM_AlarmListPageDown(benchmark::State& state) {
  Bench& bench = Shared();
  bench.window->findChild<QTabBar*>(QStringLiteral("SSTab1Strip"))->setCurrentIndex(kAlarmTab);
  bench.window->Render();
  auto* list = bench.window->findChild<QTableView*>(QStringLiteral("AlarmList"));
  state.counters["alarms"] = list->model()->rowCount();
  QScrollBar* bar = list->verticalScrollBar();
  for (auto _ : state) {
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    if (bar->value() == bar->maximum()) bar->setValue(0);
    list->viewport()->repaint();
  }
}
BENCHMARK(BM_AlarmListPageDown)->Unit(benchmark::kMicrosecond);

// A live beacon that raises an alarm: the monitor, the list's new row and its repaint.
void BM_AlarmListOneLiveAlarm(benchmark::State& state) {
  Bench& bench = Shared();
  bench.window->findChild<QTabBar*>(QStringLiteral("SSTab1Strip"))->setCurrentIndex(kAlarmTab);
  auto* list = bench.window->findChild<QTableView*>(QStringLiteral("AlarmList"));
  int next = bench.session.RecordCount();
  for (auto _ : state) {
    state.PauseTiming();
    bench.Decode(next++);
    state.ResumeTiming();
    bench.session.alarms.CatchUp(bench.session);
    bench.window->RenderFields();
    list->viewport()->repaint();
  }
}
BENCHMARK(BM_AlarmListOneLiveAlarm)->Unit(benchmark::kMicrosecond);

}  // namespace
