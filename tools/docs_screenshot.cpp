// docs_screenshot: the picture of the main window that the README shows: passes of both
// satellites over two days on the time axis, the battery voltage charted as a line, rendered
// offscreen. Made by the build's own window, so the picture shows what the program draws.
//   docs_screenshot docs/time-axis.png
//   docs_screenshot docs/window-1366x768.png --size 1366x698     the window on a laptop screen
//   QT_SCALE_FACTOR=2 docs_screenshot docs/window-2x.png --size 800x540    1600x1200 at 2x
//   docs_screenshot docs/window-dark.png --dark                  under a dark desktop palette
// The window's remembered placement is not read: the tool keeps its settings in a folder of its
// own for the run.

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/session.hpp"
#include "core/view_choices.hpp"
#include "tools/beacon_builder.hpp"
#include "ui/chart_view.hpp"
#include "ui/form1.hpp"
#include "ui/qt_platform.hpp"
#include "ui/window_fonts.hpp"

namespace {

// Four passes a day for two days, the satellites a few minutes apart, a beacon every 30 s for
// ten minutes; the battery charges in the sun and sags in eclipse.
void DecodePasses(core::Session& session) {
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
          const double phase = std::sin((t % 5400) / 5400.0 * 2 * M_PI);
          tools::SetChannel(fields, 7, std::round((satellite == 0 ? 4000 : 3850) + 180 * phase));
          session.frame_buffer.Store(1, tools::MakeBeacon(fields));
          const std::time_t seconds = t;
          std::tm tm{};
          gmtime_r(&seconds, &tm);
          char stamp[40];
          std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S.000 UTC", &tm);
          session.current_rx_time = stamp;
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

}  // namespace

int main(int argc, char** argv) {
  std::optional<QSize> size;
  bool dark = false;
  bool usage_error = argc < 2;
  for (int i = 2; i < argc && !usage_error; ++i) {
    const std::string option = argv[i];
    int width = 0;
    int height = 0;
    if (option == "--dark") {
      dark = true;
    } else if (option == "--size" && i + 1 < argc &&
               std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 && width > 0 && height > 0) {
      size = QSize(width, height);
      ++i;
    } else {
      usage_error = true;
    }
  }
  if (usage_error) {
    std::fputs("usage: docs_screenshot PNG [--size WIDTHxHEIGHT] [--dark]\n", stderr);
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
  ui::Form1 window(session, platform);
  if (size) window.resize(size->expandedTo(window.minimumSize()));
  window.show();
  DecodePasses(session);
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
