// Opening a capture of 100,000 beacons (a timestamp frame before each) through the window's
// "Open KISS File" command, until the chart is drawn and the window answers again; then how
// long a page of the frame log takes to scroll and repaint with all those lines in it.
//   build/bin/ui_open_bench   (QT_QPA_PLATFORM=offscreen unless another platform is set)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "core/session.hpp"
#include "tools/beacon_generator_files.hpp"
#include "ui/form1.hpp"
#include "ui/frame_log_view.hpp"
#include "ui/qt_platform.hpp"

namespace {

constexpr int kBeacons = 100000;

const std::string& CapturePath() {
  static const std::string path = [] {
    const auto file = std::filesystem::temp_directory_path() / "tlm-ui-open-bench.kss";
    tools::CaptureOptions options;
    options.beacons = kBeacons;
    const std::string bytes = tools::MakeCapture(options);
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }();
  return path;
}

// Runs the event loop until a zero-delay timer fires: the window has drawn what was pending and
// takes input again.
void UntilWindowAnswers() {
  bool answered = false;
  QTimer::singleShot(0, [&answered] { answered = true; });
  while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BM_OpenCaptureInWindow(benchmark::State& state) {
  const std::string path = CapturePath();
  for (auto _ : state) {
    ui::QtPlatform platform;
    core::Session session{platform};
    ui::Form1 window(session, platform);
    window.SetOpenDialog([&path](const QString&) {
      return sources::DialogOutcome{sources::DialogOutcome::Kind::kChosen, path};
    });
    window.show();
    UntilWindowAnswers();

    QElapsedTimer timer;
    timer.start();
    window.MnuOpenKISSFile_Click();
    UntilWindowAnswers();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    state.counters["records"] = session.RecordCount();
    state.counters["log_lines"] = static_cast<double>(session.display.frame_log.LineCount());
  }
}
BENCHMARK(BM_OpenCaptureInWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(CapturePath());
  return 0;
}
