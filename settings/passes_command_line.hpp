#pragma once
// The command line of `tlm-batch passes`, the pass prediction: elements, a time span, the
// station and where the table goes.
//   {"--tle", "sats.tle", "--from", "2026-12-15T00:00Z", "--days", "7"}
//       => tle "sats.tle", from 2026-12-15 00:00:00 UTC, 7 days, the station from conf.ini
//   {"--tle", "s.tle", "--location", "48.15,11.58,520"}  => station 48.15 N 11.58 E 520 m
//   {"--tle", "s.tle", "--days", "0"}  => error "--days needs a number of days (0.01 to 366)"
// "--opt=value" is the same as "--opt value".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/station_view.hpp"

namespace settings {

struct PassesCommandLine {
  bool help = false;
  std::string tle_path;             // "" takes conf.ini's TLE_FILE
  std::optional<double> from_unix;  // nullopt: now
  double days = 1;
  std::optional<std::string> config_path;
  std::optional<orbit::Station> location;
  std::optional<double> min_elevation_deg;
  std::optional<std::string> output_dir;
  std::string error;  // why the line cannot be run, "" when it can
};

inline constexpr std::string_view kPassesUsage =
    "usage: tlm-batch passes [--tle FILE] [--from TIME] [--days N]\n"
    "                 [--config PATH | --location LAT,LON[,ALT_M]]\n"
    "                 [--min-elevation DEG] [--output-dir DIR]\n";

inline constexpr std::string_view kPassesHelpText =
    "passes predicts the passes of the satellites of an element file over the\n"
    "station and writes them as a table: a header line, then one pass a line,\n"
    "oldest first, satellite;aos;los;max_elevation_time;max_elevation_deg;\n"
    "aos_azimuth_deg;los_azimuth_deg, the times in UTC as 2026-12-15T10:04:05.123Z.\n"
    "A set is named PELIKO-5 or ORVANIX when conf.ini's NORAD_* number or its name\n"
    "line says so, else by its name line or catalogue number. A pass under way at\n"
    "the start or at the end is given whole.\n"
    "  --tle FILE   the two-line elements (two- or three-line sets, several in one\n"
    "               file; default: conf.ini's TLE_FILE); a bad line is named with\n"
    "               its line number and its set left out; elements more than 14\n"
    "               days from the span are named\n"
    "  --from TIME  the start, 2026-12-15, 2026-12-15T10:00 or 2026-12-15T10:00:00Z\n"
    "               (UTC; default: now)\n"
    "  --days N     the span in days (default 1, at most 366)\n"
    "  --config PATH\n"
    "               the conf.ini that gives LATITUDE, LONGITUDE, ALTITUDE, TLE_FILE,\n"
    "               MIN_ELEVATION and the NORAD_* numbers (default: the usual one)\n"
    "  --location LAT,LON[,ALT_M]\n"
    "               the station instead: degrees north and east, metres above WGS-84\n"
    "  --min-elevation DEG\n"
    "               where a pass begins and ends, 0 to 89 (default: conf.ini's\n"
    "               MIN_ELEVATION, else 0)\n"
    "  --output-dir DIR\n"
    "               write <FILE's name>_passes.csv there instead of standard output\n";

// `args` follow the word "passes".
PassesCommandLine ParsePassesCommandLine(const std::vector<std::string>& args);

}  // namespace settings
