// docs_screenshot: the picture of the main window that the README shows: passes of both
// satellites over two days on the time axis, the battery voltage charted as a line, rendered
// offscreen. Made by the build's own window, so the picture shows what the program draws.
//   docs_screenshot docs/time-axis.png
//   docs_screenshot docs/window-1366x768.png --size 1366x720     the window on a laptop screen
//   QT_SCALE_FACTOR=2 docs_screenshot docs/window-2x.png --size 800x540    1600x1200 at 2x
//   docs_screenshot docs/window-dark.png --dark                  under a dark desktop palette
//   docs_screenshot docs/limits.png --limits    under a limits file of the tool's own: the value
//       grid with yellow and red fields and the chart with its limits, beside the Alarms and
//       the Passes tabs
// The window's remembered placement is not read: the tool keeps its settings in a folder of its
// own for the run.

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QTabBar>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/pass_list.hpp"
#include "core/session.hpp"
#include "core/view_choices.hpp"
#include "sources/clock.hpp"
#include "tools/beacon_builder.hpp"
#include "ui/chart_view.hpp"
#include "ui/form1.hpp"
#include "ui/qt_platform.hpp"
#include "ui/window_fonts.hpp"

namespace {

// Four passes a day for two days, the satellites a few minutes apart, a beacon every 30 s for
// ten minutes; the battery charges in the sun and sags in eclipse. With `lossy`, the beacons say
// they come every 30 s and some are lost, as a real pass would give them.
void DecodePasses(core::Session& session, bool lossy = false) {
  std::mt19937 rng(7);
  const std::uint32_t day = 1658275200;  // 2022-07-20 00:00:00 UTC
  const int pass_starts[] = {3 * 3600, 9 * 3600 + 1800, 16 * 3600, 22 * 3600 + 900};
  for (int d = 0; d < 2; ++d) {
    for (const int start : pass_starts) {
      for (int satellite = 0; satellite < 2; ++satellite) {
        const std::uint32_t first = day + d * 86400 + start + satellite * 420;
        for (int i = 0; i < 20; ++i) {
          const std::uint32_t t = first + 30 * i;
          tools::BeaconFields fields = tools::RandomBeaconFields(rng, t);
          fields.source = satellite == 0 ? "TK9WMA" : "TK9WMB";
          if (lossy) {
            if ((i * 7 + start / 900 + d + satellite) % 6 == 0) continue;
            tools::SetChannel(fields, 32, 30);  // Beacon Period
            // Resets rise once in a while, not with every beacon.
            tools::SetChannel(fields, 4, 40 + satellite * 9 + d * 2 + (start > 12 * 3600));
            fields.message = satellite == 0 ? "PELIKO-5 says hello, 73 de TK9WMA"
                                            : "ORVANIX beacon, 73 de TK9WMB";
          }
          const double phase = std::sin((t % 5400) / 5400.0 * 2 * M_PI);
          tools::SetChannel(fields, 7, std::round((satellite == 0 ? 4000 : 3850) + 180 * phase));
          session.frame_buffer.Store(1, tools::MakeBeacon(fields));
          session.current_rx_time = sources::UtcStampText(std::int64_t{t} * 1000) + " UTC";
          core::DecodeFrame(session);
        }
      }
    }
  }
}

QPalette DarkDesktopPalette() {
  QPalette dark(QColor(230, 230, 230), QColor(45, 45, 45));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(235, 235, 235));
  dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
  return dark;
}

// The screenshot's own limits: every kind of bound, some fields yellow and some red.
constexpr char kScreenshotLimits[] =
    "# docs_screenshot --limits\n"
    "OBDH Temperature = -10, 0, 30, 40, 2\n"
    "Battery Volt = 3600, 3750, 4100, 4150\n"
    "Battery Temp = -5, 0, 25, 30, 2\n"
    "Temp -Z = -30, -20, 45, 55, 2\n"
    "PA Temp = , , 35, 45, 2\n"
    "RSSI = -118, -110, , \n";

// A conf.ini naming the limits file, both in `folder`; the path of the conf.ini.
std::string WriteLimitsConfig(const QTemporaryDir& folder) {
  const QString limits = folder.filePath(QStringLiteral("limits.ini"));
  QFile limits_file(limits);
  if (!limits_file.open(QIODevice::WriteOnly)) return {};
  limits_file.write(kScreenshotLimits);
  const QString conf = folder.filePath(QStringLiteral("conf.ini"));
  QFile conf_file(conf);
  if (!conf_file.open(QIODevice::WriteOnly)) return {};
  conf_file.write("LIMITS=" + limits.toLocal8Bit() + "\n");
  return conf.toStdString();
}

// The PELIKO-5 record with the most fields out of limits, red ones counting double.
int MostAlarmingRecord(const core::Session& session) {
  int best = 1;
  int best_score = -1;
  const core::LimitTable& limits = session.alarms.Limits();
  for (int n = 1; n <= session.RecordCount(); ++n) {
    const core::TelemetryRecord& record = *session.records.Slot(n);
    if (record.satellite != core::Satellite::kPeliko5) continue;
    int score = 0;
    for (std::size_t c = 0; c < limits.size(); ++c) {
      if (limits[c]) score += static_cast<int>(core::LevelOf(*limits[c], record.values[c]));
    }
    if (score > best_score) {
      best = n;
      best_score = score;
    }
  }
  return best;
}

// The chart's view over the pass of `record`, as a click on it in the Passes table sets it.
void ShowPassOf(ui::Form1& window, const core::Session& session, int record) {
  core::PassList passes;
  passes.CatchUp(session);
  const core::Satellite satellite = session.records.Slot(record)->satellite;
  for (int i = 0; i < passes.Count(); ++i) {
    const core::ListedPass& pass = passes.At(i);
    if (pass.summary.satellite == satellite && pass.first_record <= record &&
        record <= pass.last_record) {
      window.Chart()->ShowRecords(pass.first_record, pass.last_record);
    }
  }
}

// The window with the Telemetry tab in front, and beside it the tabs with the Alarms and the
// Passes in front, one above the other.
QImage LimitsPicture(ui::Form1& window) {
  auto* tabs = window.findChild<QWidget*>(QStringLiteral("SSTab1"));
  auto* strip = window.findChild<QTabBar*>(QStringLiteral("SSTab1Strip"));
  const QPixmap whole = window.grab();
  strip->setCurrentIndex(2);
  window.Render();
  const QPixmap alarms = tabs->grab();
  strip->setCurrentIndex(3);
  window.Render();
  const QPixmap passes = tabs->grab();
  strip->setCurrentIndex(0);
  constexpr int kGap = 8;
  QImage picture(whole.width() + kGap + tabs->width(),
                 std::max(whole.height(), alarms.height() + kGap + passes.height()),
                 QImage::Format_RGB32);
  picture.fill(QColor(200, 200, 200));
  QPainter painter(&picture);
  painter.drawPixmap(0, 0, whole);
  painter.drawPixmap(whole.width() + kGap, 0, alarms);
  painter.drawPixmap(whole.width() + kGap, alarms.height() + kGap, passes);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<QSize> size;
  bool dark = false;
  bool limits = false;
  bool usage_error = argc < 2;
  for (int i = 2; i < argc && !usage_error; ++i) {
    const std::string option = argv[i];
    int width = 0;
    int height = 0;
    if (option == "--dark") {
      dark = true;
    } else if (option == "--limits") {
      limits = true;
    } else if (option == "--size" && i + 1 < argc &&
               std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
      size = QSize(width, height);
      ++i;
    } else {
      usage_error = true;
    }
  }
  if (usage_error) {
    std::fputs("usage: docs_screenshot PNG [--size WIDTHxHEIGHT] [--dark] [--limits]\n", stderr);
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QTemporaryDir settings_home;
  qputenv("XDG_CONFIG_HOME", settings_home.path().toLocal8Bit());
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::SansFont(ui::kDefaultPointSize));
  if (dark) QApplication::setPalette(DarkDesktopPalette());

  ui::QtPlatform platform;
  core::Session session(platform, core::RegionalDateFormat("C"));
  const QTemporaryDir limits_folder;
  ui::StartOptions options;
  if (limits) options.config_path = WriteLimitsConfig(limits_folder);
  ui::Form1 window(session, platform, {}, options);
  if (size) window.resize(size->expandedTo(window.minimumSize()));
  window.show();
  DecodePasses(session, limits);
  session.alarms.CatchUp(session);
  if (limits) {
    session.display.status_line = std::to_string(session.RecordCount()) + " beacons";
    session.display.chart_style_checked = false;
    window.Option1_Click(7);
    window.MnuTimeAxis_Click(true);
    const int record = MostAlarmingRecord(session);
    // The pass of that record, as a click in the Passes table shows it.
    window.HScroll1_Change(record);
    window.Render();
    ShowPassOf(window, session, record);
    QCoreApplication::processEvents();
    const bool saved = LimitsPicture(window).save(QString::fromLocal8Bit(argv[1]));
    if (!saved) std::fprintf(stderr, "docs_screenshot: cannot write %s\n", argv[1]);
    return saved ? 0 : 1;
  }
  session.display.chart_style_checked = false;  // a line shows the trend between beacons
  window.Option1_Click(7);
  core::SetTimeAxis(session, true);
  window.HScroll1_Change(23);
  window.Render();
  QCoreApplication::processEvents();

  // The pointer over a point of the second day, so the picture shows the read-out too.
  ui::ChartView* chart = window.Chart();
  const core::ChartDescription& shown = chart->Shown();
  const int row = shown.row_count * 5 / 8;
  const QPointF at(chart->xAxis->coordToPixel(shown.row_seconds[static_cast<std::size_t>(row)]),
                   chart->yAxis->coordToPixel(shown.Value(row, 0)));
  QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(chart, &move);
  QCoreApplication::processEvents();

  const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
  if (!saved) std::fprintf(stderr, "docs_screenshot: cannot write %s\n", argv[1]);
  return saved ? 0 : 1;
}
