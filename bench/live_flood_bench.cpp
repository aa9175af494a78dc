// A flood into the real window: our KISS test server (a separate process) sends beacons at a
// fixed rate to the main window, which already holds 100,000 records and has the live client
// wired in exactly as the program wires it. At the end it reports whether every frame was
// handled and stored, and how late a 10 ms timer ran meanwhile: the longest time the window
// could not have answered input.
//   QT_QPA_PLATFORM=offscreen build/bin/live_flood_bench [--rate 1000] [--seconds 60] [--records
//   100000]

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "sources/kiss_capture.hpp"
#include "tools/beacon_builder.hpp"
#include "ui/chart_view.hpp"
#include "ui/form1.hpp"
#include "ui/live_attachment.hpp"
#include "ui/qt_platform.hpp"

namespace {

struct Options {
  int rate = 1000;
  int seconds = 60;
  int records = 100000;
};

Options Parse(const QStringList& args) {
  Options o;
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--rate") o.rate = args[i + 1].toInt();
    if (args[i] == "--seconds") o.seconds = args[i + 1].toInt();
    if (args[i] == "--records") o.records = args[i + 1].toInt();
  }
  return o;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const Options options = Parse(app.arguments());
  const long long frames = static_cast<long long>(options.rate) * options.seconds;

  QProcess server;
  server.start(KISS_TEST_SERVER, {"--rate", QString::number(options.rate), "--close-after",
                                  QString::number(frames), "--timestamps"});
  if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
    std::fprintf(stderr, "cannot start the KISS test server\n");
    return 1;
  }
  const quint16 port =
      static_cast<quint16>(QString::fromUtf8(server.readLine()).trimmed().section(':', 1).toUInt());

  QTemporaryDir folder;
  {
    QFile conf(folder.filePath("conf.ini"));
    conf.open(QIODevice::WriteOnly);
    conf.write(QStringLiteral("TCP_SERVER=127.0.0.1\nTCP_PORT=%1\n").arg(port).toUtf8());
  }
  ui::QtPlatform platform;
  core::Session session(platform, core::RegionalDateFormat("C"));
  ui::Form1 window(session, platform, folder.path());
  live::LiveClient live(session, window.ProgramFolder(), &window.StateTimer());
  ui::AttachToWindow(live, window);
  window.show();

  std::mt19937 rng(5);
  for (int i = 0; i < options.records; ++i) {
    session.frame_buffer.Store(1,
                               tools::MakeBeacon(tools::RandomBeaconFields(rng, 1600000000 + i)));
    session.current_rx_time = "2022-07-20 10:11:12.005 UTC";
    core::DecodeFrame(session);
  }
  core::SelectChannel(session, 7);
  window.Render();
  const int records_before = session.RecordCount();
  // What one replot of the chart costs at this size, the longest single step of the flood.
  std::vector<double> rebuild_ms;
  for (int i = 0; i < 5; ++i) {
    core::SelectChannel(session, 7 + i % 2);
    QElapsedTimer one;
    one.start();
    window.RenderChart();
    rebuild_ms.push_back(static_cast<double>(one.nsecsElapsed()) / 1e6);
  }

  // A 10 ms timer stands in for the operator's input: its lateness is how long input waited.
  std::vector<double> lateness_ms;
  QElapsedTimer since_last;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    lateness_ms.push_back(
        std::max(0.0, static_cast<double>(since_last.nsecsElapsed()) / 1e6 - 10.0));
    since_last.restart();
  });
  // The window's own handlers, timed: what the flood itself makes input wait for, apart from
  // what other processes on the machine take.
  std::vector<double> arrival_ms, replot_ms;
  QObject::disconnect(&live.Socket(), &live::KissSocket::DataArrival, &window,
                      &ui::Form1::KissSocket_DataArrival);
  QObject::connect(&live.Socket(), &live::KissSocket::DataArrival, [&] {
    QElapsedTimer one;
    one.start();
    window.KissSocket_DataArrival();
    arrival_ms.push_back(static_cast<double>(one.nsecsElapsed()) / 1e6);
  });
  QObject::disconnect(&live, &live::LiveClient::ChartDue, &window, &ui::Form1::RenderChart);
  QObject::connect(&live, &live::LiveClient::ChartDue, [&] {
    QElapsedTimer one;
    one.start();
    window.RenderChart();
    replot_ms.push_back(static_cast<double>(one.nsecsElapsed()) / 1e6);
  });

  QElapsedTimer run;
  run.start();
  since_last.start();
  probe.start(10);
  session.display.tcp_client_checked = true;
  window.Check5_Click(true);
  QObject::connect(&live.Socket(), &live::KissSocket::StateChanged, [&](int state) {
    if (state == 8 || state == 9) app.quit();
  });
  QTimer::singleShot((options.seconds + 60) * 1000, &app, &QCoreApplication::quit);
  app.exec();
  const double elapsed_s = static_cast<double>(run.elapsed()) / 1000.0;
  probe.stop();
  server.kill();
  server.waitForFinished();

  const long long handled = static_cast<long long>(live.FramesHandled());
  const long long decoded = session.RecordCount() - records_before;
  core::Session reread(platform, core::RegionalDateFormat("C"));
  for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString())) {
    if (entry.path().extension() == ".kss") sources::ReadKissFile(reread, entry.path().string());
  }
  std::printf("sent %lld beacons at %d/s; records before %d\n", frames, options.rate,
              records_before);
  std::printf("handled %lld, decoded %lld, in the captures %d, lost %lld\n", handled, decoded,
              reread.RecordCount(), frames - reread.RecordCount());
  std::printf("run %.1f s; one chart rebuild at %d rows: median %.1f ms\n", elapsed_s,
              records_before, Percentile(rebuild_ms, 0.5));
  std::printf("data arrivals %zu: median %.2f ms, p99 %.2f ms, max %.2f ms\n", arrival_ms.size(),
              Percentile(arrival_ms, 0.5), Percentile(arrival_ms, 0.99),
              Percentile(arrival_ms, 1.0));
  std::printf("chart replots %zu (%.1f per second): median %.2f ms, max %.2f ms\n",
              replot_ms.size(), static_cast<double>(replot_ms.size()) / elapsed_s,
              Percentile(replot_ms, 0.5), Percentile(replot_ms, 1.0));
  std::printf(
      "input lateness: median %.2f ms, p99 %.2f ms, p99.9 %.2f ms, max %.2f ms over %zu probes\n",
      Percentile(lateness_ms, 0.5), Percentile(lateness_ms, 0.99), Percentile(lateness_ms, 0.999),
      Percentile(lateness_ms, 1.0), lateness_ms.size());
  return handled == frames && reread.RecordCount() == frames ? 0 : 1;
}
