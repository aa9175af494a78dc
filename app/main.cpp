// tlm-decoder: reads the command line once, then starts the window or a headless mode.
//   tlm-decoder                      the window, empty
//   tlm-decoder a.kss pass.csv       the window with both files read, in sorted order
//   tlm-decoder --screenshot w.png a.kss   reads, saves a picture of the window, ends
//   tlm-decoder --batch kiss a.kss --csv   no window, no Qt: reads, writes a.csv, ends
//   tlm-decoder --live               no window: records a KISS server's beacons until a signal

#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"
#include "forwarding/sids_setup.hpp"
#include "headless/batch_conversion.hpp"
#include "headless/config_check.hpp"
#include "headless/live_recorder.hpp"
#include "headless/stop_grace.hpp"
#include "live/guarded_application.hpp"
#include "settings/command_line.hpp"
#include "settings/folders.hpp"
#include "ui/artwork.hpp"
#include "ui/form1.hpp"
#include "ui/live_attachment.hpp"
#include "ui/qt_platform.hpp"
#include "ui/window_fonts.hpp"

namespace {

constexpr std::string_view kModes =
    "Telemetry decoder for the PELIKO-5 and ORVANIX cubesats.\n"
    "\n"
    "  FILE...            KISS captures (.kss) or SatNOGS exports (.csv) to read at start,\n"
    "                     each by what its first bytes show (as files dropped on the window;\n"
    "                     F1 in the window lists its keys); a folder gives every *.kss and\n"
    "                     *.csv file in it, in name order (File > Open Folder does the same)\n"
    "  --screenshot PNG   after reading the files, save a picture of the window and end\n"
    "  --batch ...        convert files without a window (see below)\n"
    "  --live             record a KISS server's beacons without a window, until SIGINT\n"
    "                     or SIGTERM (then up to 5 s to deliver what waits)\n"
    "  --check-config     run the recorder's start-up checks and end: print the folders\n"
    "                     used and every reason the recorder would refuse to start (exit\n"
    "                     status 2), every line without effect and every output that would\n"
    "                     stay off (1); 0 when all is well\n"
    "  --config PATH      read this conf.ini instead of the usual one\n"
    "  --capture-dir DIR  put the daily captures (YYYY-MM-DD_SATELLITE.kss) in DIR\n"
    "  -h, --help         print this help and end\n"
    "  --version          print the version and end\n"
    "\n"
    "conf.ini keys (KEY=value): TCP_SERVER, TCP_PORT, SOURCE (repeatable: tcp://HOST:PORT or\n"
    "serial:DEVICE?baud=N, more receivers), KISS_SERVER_PORT and KISS_SERVER_ADDRESS (a KISS\n"
    "feed of received frames, 127.0.0.1 by default), IMAGE_PATH, SCREENSHOT, CAPTURE_PATH,\n"
    "MIN_FREE_MB (default 512, 0 for none), FOREIGN_CAPTURE_MB (default 64); forwarding beacons\n"
    "to SatNOGS DB: SIDS_SUBMIT (YES turns it on), SIDS_URL (repeatable; default\n"
    "https://db.satnogs.org/api/telemetry/), CALLSIGN, LATITUDE, LONGITUDE, NORAD_PELIKO5,\n"
    "NORAD_ORVANIX; the station's dashboards: MQTT_URL (mqtt:// or mqtts://), MQTT_USER,\n"
    "MQTT_PASSWORD, MQTT_TOPIC, INFLUX_URL (the /write or /api/v2/write endpoint),\n"
    "INFLUX_TOKEN; LIMITS (the limits file, limits.ini beside conf.ini by default: values\n"
    "out of limits are coloured, each level change is an ALARM line and a row of the\n"
    "window's Alarms tab; its Passes tab lists the passes heard); ALARM_COMMAND (run\n"
    "for every alarm, split without a shell, the alarm in TLM_SATELLITE, TLM_CHANNEL,\n"
    "TLM_VALUE, TLM_LEVEL, TLM_TIME; one at a time, killed after 30 s); PASS_GAP_MIN (the\n"
    "gap that ends a pass, default 20); STOP_GRACE_S (how long a clean stop waits for\n"
    "the destinations, default 5 s); HTTP_PORT, HTTP_ADDRESS (127.0.0.1 by default),\n"
    "HTTP_TOKEN (needed for any other address): a read-only web view, a page at / and JSON\n"
    "at /api/status, /api/latest, /api/series, /api/alarms, /api/passes, /api/channels;\n"
    "SATNOGS_SYNC_MIN, SATNOGS_DB_TOKEN_FILE, SATNOGS_DB_API (--live keeps <captures>/satnogs/\n"
    "in step with SatNOGS DB; File > Fetch from SatNOGS DB... fetches one satellite's span).\n"
    "A satellite silent for over three Beacon Periods\n"
    "while a source is connected is stale (fields greyed, a STALE line, FRESH at its next\n"
    "beacon); with MQTT on every alarm is published on <prefix>/<SATELLITE>/alarm. See\n"
    "tlm-decoder(1).\n"
    "A \"#\" in the first column or after a blank starts a comment; a line that cannot be\n"
    "read is named with its number and has no effect.\n";

constexpr std::string_view kWithoutWindow =
    "use --batch to convert files or --live to record without a window, or set "
    "QT_QPA_PLATFORM=offscreen";

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Why the window cannot open: no display named at all, or a named one that Qt could not reach
// (the server is gone, or no platform plugin for it is installed).
std::string NoDisplayText() {
  std::string named;
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    const std::string value = Getenv(variable);
    if (value.empty()) continue;
    if (!named.empty()) named += " and ";
    named += std::string(variable) + "=" + value;
  }
  if (named.empty()) {
    return "tlm-decoder: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY "
           "is set); " +
           std::string(kWithoutWindow) + "\n";
  }
  return "tlm-decoder: the display of " + named +
         " cannot be reached (is its server running? Wayland needs the package qt6-wayland, X11 "
         "qt6-qpa-plugins); " +
         std::string(kWithoutWindow) + "\n";
}

// Where this copy reads conf.ini and writes captures, as the help tells the user.
void PrintHelp() {
  const settings::Environment env = settings::ProcessEnvironment(settings::ExecutableFolder());
  std::cout << settings::kUsage << '\n'
            << kModes << '\n'
            << settings::FilesOfThisCopy(env) << '\n'
            << headless::BatchHelp(settings::FrontEnd::kDecoder);
}

// Qt's xcb and wayland platforms abort the process without a display; say why instead.
bool DisplayMissing(const settings::CommandLine& line) {
  for (std::size_t i = 0; i + 1 < line.toolkit_options.size(); i += 2) {
    if (line.toolkit_options[i] == "-platform" || line.toolkit_options[i] == "-display") {
      return false;
    }
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string_view name = platform != nullptr ? platform : "";
  if (!name.empty() && !name.starts_with("xcb") && !name.starts_with("wayland")) return false;
  return Getenv("DISPLAY").empty() && Getenv("WAYLAND_DISPLAY").empty();
}

// A display that is named but cannot be reached ends in Qt's fatal message: one line of ours
// and exit status 1 rather than an abort.
void OnQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  std::fprintf(stderr, "%s\n", qPrintable(message));
  if (type == QtFatalMsg) {
    std::fputs(NoDisplayText().c_str(), stderr);
    std::_Exit(1);
  }
}

int RunWindow(const settings::CommandLine& line) {
  // Qt sees the program's name and the options meant for it, nothing of ours.
  std::vector<std::string> qt_args{"tlm-decoder"};
  qt_args.insert(qt_args.end(), line.toolkit_options.begin(), line.toolkit_options.end());
  std::vector<char*> qt_argv;
  for (std::string& arg : qt_args) qt_argv.push_back(arg.data());
  qt_argv.push_back(nullptr);
  int qt_argc = static_cast<int>(qt_args.size());

  qInstallMessageHandler(OnQtMessage);
  live::GuardedApplication<QApplication> app(qt_argc, qt_argv.data());
  qInstallMessageHandler(nullptr);
  QApplication::setApplicationName(QStringLiteral("tlm-decoder"));
  QApplication::setApplicationVersion(QStringLiteral(TLM_VERSION));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::SansFont(ui::kDefaultPointSize));
  QApplication::setWindowIcon(ui::AppIcon());

  ui::QtPlatform platform;
  core::Session session(platform);
  ui::Form1 window(session, platform, {}, ui::StartOptions{line.config_path, line.capture_dir});
  live::LiveClient live(session, window.CaptureFolder(), &window.StateTimer());
  live.SetCaptureLimits(window.CaptureLimits());
  ui::AttachToWindow(live, window);
  forwarding::SpoolOptions spool;
  spool.min_free_bytes = window.CaptureLimits().min_free_bytes;
  live::SidsSender sids(forwarding::SetUpSids(window.SidsKeys()), window.CaptureFolder(), {},
                        spool);
  ui::AttachForwarding(sids, live, window);
  live::KissFeedServer kiss_feed;
  ui::AttachKissFeed(kiss_feed, live, window);
  forwarding::StationOutputs dashboards(window.DashboardKeys(),
                                        window.SidsKeys().callsign.value_or(""),
                                        {window.CaptureFolder(), spool, {}, live::HostName()});
  live::DashboardFeed dashboard_feed(session, dashboards);
  ui::AttachDashboards(dashboard_feed, dashboards, live, window);
  live::AlarmOutlet alarm_outlet(session);
  live::AlarmCommand alarm_command(window.AlarmCommandLine(), session.date_format);
  ui::AttachAlarms(alarm_outlet, alarm_command, live, window);
  QObject::connect(&alarm_outlet, &live::AlarmOutlet::Raised, &dashboard_feed,
                   &live::DashboardFeed::OfferAlarm);
  std::optional<web::StationWebView> web_view;
  ui::AttachWebView(web_view, live, window);
  window.show();

  if (!line.files.empty() || line.screenshot) {
    QTimer::singleShot(0, &window, [&window, &line] {
      if (!line.files.empty()) window.OpenCommandLineFiles(line.files);
      if (!line.screenshot) return;
      const QString path = QFile::decodeName(QByteArray::fromStdString(*line.screenshot));
      const bool saved = window.grab().save(path);
      if (!saved) std::fprintf(stderr, "tlm-decoder: cannot write %s\n", line.screenshot->c_str());
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  const int code = QApplication::exec();
  // The window is gone; what waits for a destination that answers goes before the end.
  headless::DeliverBeforeStop(&sids, dashboards, window.StopGrace());
  return code;
}

int Run(int argc, char** argv) {
  const settings::CommandLine line =
      settings::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty()) {
    std::cerr << settings::UsageErrorText(line.error);
    return 2;
  }
  switch (line.mode) {
    case settings::Mode::kHelp:
      PrintHelp();
      return 0;
    case settings::Mode::kVersion:
      std::printf("tlm-decoder %s\n", TLM_VERSION);
      return 0;
    case settings::Mode::kBatch:
      return headless::RunBatch(line, std::cout, std::cerr, headless::StandardConsole());
    case settings::Mode::kLive:
      return headless::RunLiveRecorder(argc, argv, line);
    case settings::Mode::kCheckConfig:
      return headless::CheckConfiguration(
          line, settings::ProcessEnvironment(settings::ExecutableFolder()), std::cout);
    case settings::Mode::kWindow:
      break;
  }
  if (DisplayMissing(line)) {
    std::cerr << NoDisplayText();
    return 1;
  }
  return RunWindow(line);
}

}  // namespace

// Whatever escapes a mode (memory exhausted, say) ends the program with one line and status 1.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tlm-decoder: %s\n", error.what());
  } catch (...) {
    std::fputs("tlm-decoder: unknown error\n", stderr);
  }
  return 1;
}
