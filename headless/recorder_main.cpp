// tlm-recorder: the unattended live recorder as a program of its own, for a station without a
// screen. It links Qt Core, Qt Network and Qt Serial Port only (no GUI library, no platform
// plugin, no QCustomPlot), so a station that never opens the window installs only what this needs;
// the systemd user unit tlm-decoder-recorder.service starts it.
//   tlm-recorder                                       the same run as   tlm-decoder --live
//   tlm-recorder --config station.ini --capture-dir /srv/captures
// "--live" is accepted and changes nothing, so a command line written for tlm-decoder works.

#include <QCoreApplication>
#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "headless/config_check.hpp"
#include "headless/live_recorder.hpp"
#include "settings/command_line.hpp"
#include "settings/folders.hpp"

namespace {

constexpr int kSucceeded = 0;
constexpr int kUsageError = 2;  // the unit's RestartPreventExitStatus: restarting cannot help

constexpr std::string_view kUsage =
    "usage: tlm-recorder [--config PATH] [--capture-dir DIR]\n"
    "       tlm-recorder --check-config [--config PATH] [--capture-dir DIR]\n"
    "       tlm-recorder --help | --version\n";

constexpr std::string_view kHelp =
    "Records a KISS server's beacons without a window, for an unattended station: the\n"
    "recorder of tlm-decoder --live in a program that loads no GUI library. It connects\n"
    "to the sources that conf.ini names (TCP_SERVER, TCP_PORT, SOURCE), appends every beacon to\n"
    "the day's capture (YYYY-MM-DD_SATELLITE.kss), prints the connection state and one\n"
    "line per frame, reconnects by itself and ends on SIGINT or SIGTERM, after giving each\n"
    "destination that answers (SiDS, MQTT, InfluxDB) up to 5 s (STOP_GRACE_S) to deliver\n"
    "what waits; the rest stays in its journal in the capture folder for the next start,\n"
    "counted on the last lines.\n"
    "\n"
    "  --config PATH      read this conf.ini instead of the usual one\n"
    "  --capture-dir DIR  put the daily captures in DIR\n"
    "  --check-config     run the recorder's start-up checks and end: print the folders\n"
    "                     used and every reason the recorder would refuse to start (exit\n"
    "                     status 2), every line without effect and every output that would\n"
    "                     stay off (1); 0 when all is well\n"
    "  -h, --help         print this help and end\n"
    "  --version          print the version and end\n"
    "\n"
    "conf.ini keys: TCP_SERVER, TCP_PORT, SOURCE (repeatable: tcp://HOST:PORT or\n"
    "serial:DEVICE?baud=N), KISS_SERVER_PORT, KISS_SERVER_ADDRESS (a KISS feed of the\n"
    "frames received), CAPTURE_PATH, MIN_FREE_MB, FOREIGN_CAPTURE_MB,\n"
    "SIDS_SUBMIT, SIDS_URL, CALLSIGN, LATITUDE, LONGITUDE, NORAD_PELIKO5, NORAD_ORVANIX,\n"
    "MQTT_URL, MQTT_USER, MQTT_PASSWORD, MQTT_TOPIC, INFLUX_URL, INFLUX_TOKEN (with\n"
    "MQTT_URL or INFLUX_URL set, every beacon is published to the broker or written\n"
    "into the database, nothing lost while they are away), LIMITS (the limits file:\n"
    "each level change is an ALARM line), ALARM_COMMAND (run for every alarm without a\n"
    "shell, the alarm in TLM_SATELLITE, TLM_CHANNEL, TLM_VALUE, TLM_LEVEL, TLM_TIME; one\n"
    "at a time, in a process group of its own that is ended whole (SIGTERM, SIGKILL 2 s\n"
    "later) after 30 s, when the command leaves processes running and when the recorder\n"
    "stops; its failures are printed); STOP_GRACE_S (seconds a clean stop waits for the\n"
    "destinations, 0 to 20, default 5); HTTP_PORT, HTTP_ADDRESS (default 127.0.0.1),\n"
    "HTTP_TOKEN (required for any other address): a read-only web view of the station, a\n"
    "page at / and JSON at /api/status, /api/latest, /api/series, /api/alarms,\n"
    "/api/passes, /api/channels; SATNOGS_SYNC_MIN (minutes, 10 to 10080: keeps the\n"
    "capture folder's satnogs/ in step with SatNOGS DB for NORAD_PELIKO5 and NORAD_ORVANIX,\n"
    "one file per UTC day, a line per sync; the token from SATNOGS_DB_TOKEN in the\n"
    "environment or SATNOGS_DB_TOKEN_FILE, never logged), SATNOGS_DB_API; PASS_GAP_MIN is\n"
    "the batch's.\n"
    "A satellite silent for over three Beacon Periods is stale: a STALE line, FRESH at\n"
    "its next beacon; with MQTT_URL every alarm also goes to <prefix>/<SATELLITE>/alarm. See\n"
    "tlm-decoder(1). Paths in conf.ini are taken from its folder. Exit status 0 after a\n"
    "signal, 2 for a command line or settings it cannot start with (each reason a line).\n"
    "\n"
    "As a service of the user's own systemd, also without a login:\n"
    "  systemctl --user enable --now tlm-decoder-recorder.service\n"
    "  loginctl enable-linger USER\n"
    "  journalctl --user -u tlm-decoder-recorder\n";

std::string UsageErrorText(std::string_view reason) {
  std::string text = "tlm-recorder: ";
  text += reason;
  text += '\n';
  text += kUsage;
  text += "Try 'tlm-recorder --help' for more.\n";
  return text;
}

// The folders of the copy being run, as the operator needs them when setting up a station.
void PrintHelp() {
  const settings::Environment env = settings::ProcessEnvironment(settings::ExecutableFolder());
  std::cout << kUsage << '\n' << kHelp << '\n' << settings::FilesOfThisCopy(env);
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto options_end = std::find(args.begin(), args.end(), "--");
  // The decoder's one parser reads the line, so options and their forms are the same as there.
  if (std::find(args.begin(), options_end, "--batch") != options_end) {
    std::cerr << UsageErrorText("--batch is tlm-batch's: tlm-recorder only records");
    return kUsageError;
  }
  if (std::find(args.begin(), options_end, "--live") == options_end &&
      std::find(args.begin(), options_end, "--check-config") == options_end) {
    args.insert(args.begin(), "--live");
  }
  const settings::CommandLine line = settings::ParseCommandLine(args);
  if (!line.error.empty()) {
    std::cerr << UsageErrorText(line.error);
    return kUsageError;
  }
  switch (line.mode) {
    case settings::Mode::kHelp:
      PrintHelp();
      return kSucceeded;
    case settings::Mode::kVersion:
      std::cout << "tlm-recorder " << TLM_VERSION << '\n';
      return kSucceeded;
    case settings::Mode::kCheckConfig:
      return headless::CheckConfiguration(
          line, settings::ProcessEnvironment(settings::ExecutableFolder()), std::cout);
    case settings::Mode::kLive:
      // Set before the application object exists, so that its messages name this program.
      QCoreApplication::setApplicationName(QStringLiteral("tlm-recorder"));
      return headless::RunLiveRecorder(argc, argv, line);
    default:
      std::cerr << UsageErrorText("tlm-recorder only records");
      return kUsageError;
  }
}

}  // namespace

// Whatever escapes the recorder (memory exhausted, say) ends it with one line and status 1.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "tlm-recorder: " << error.what() << '\n';
  } catch (...) {
    std::cerr << "tlm-recorder: unknown error\n";
  }
  return 1;
}
