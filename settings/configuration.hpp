#pragma once
// conf.ini, read once at start (which file: folders.hpp): lines of key "=" value. Keys match
// in any case; blanks around keys and values do not count. A line whose first character is
// "#" is a comment, and so is the rest of a line from a "#" that follows a blank (" #" or a tab
// and "#"), so a value cannot hold a blank followed by "#". The last line of a key wins (every
// SIDS_URL line counts). A line that cannot be read has no effect and gives a notice naming its
// line number, its key and why, so that a mistake is never silent; the default stays.
// Plain C++, so the rules are tested without a window.
//   IMAGE_PATH = /home/op/Shots/   => ImagePath "/home/op/Shots/" (the case of a path matters)
//   tcp_server=localhost           => host "LOCALHOST", ConnectionText "[LOCALHOST:]"
//   TCP_PORT=8001   # my TNC       => port 8001, ConnectionText "[LOCALHOST:8001]"
//   SCREENSHOT=no                  => ScreenshotButton hidden ("yes" in any case shows it)
//   CAPTURE_PATH=/srv/captures     => daily captures in /srv/captures/ (see folders.hpp)
//   MIN_FREE_MB=1024               => capturing pauses below 1024 MB free (default 512)
//   FOREIGN_CAPTURE_MB=16          => at most 16 MB a day of other stations' frames (default 64)
//   SIDS_SUBMIT=yes                => beacons are forwarded to SiDS servers (forwarding/)
//   SIDS_URL=http://a/ SIDS_URL=https://b/  => two servers: every SIDS_URL line counts
//   CALLSIGN=dl1abc                => "DL1ABC"; LATITUDE, LONGITUDE, NORAD_* kept as written
//   MQTT_URL, MQTT_USER, MQTT_PASSWORD, MQTT_TOPIC, INFLUX_URL, INFLUX_TOKEN => kept as written
//   TCP_PORT=99999999              => no port; notice "line 1: TCP_PORT: "99999999" is not a
//                                     port number (1 to 65535); the line has no effect"
//   SOURCE=serial:/dev/ttyUSB0     => one more source after TCP_SERVER/TCP_PORT; every SOURCE
//                                     line counts (settings/source_address.hpp)
//   KISS_SERVER_PORT=8100          => received frames served to KISS clients on 127.0.0.1:8100
//   KISS_SERVER_ADDRESS=0.0.0.0    => ... on every address of the station
//   HTTP_PORT=8080                 => the web view on 127.0.0.1:8080 (web/web_server.hpp)
//   HTTP_ADDRESS=0.0.0.0           => ... on every address of the station (needs HTTP_TOKEN)
//   HTTP_TOKEN=s3cret              => every request must carry it; a secret: never shown, not
//                                     even in the notice of a line that cannot be read
//   ALARM_COMMAND=notify-send "tlm alarm"  => run for every alarm, split without a shell
//                                     (live/alarm_command.hpp); kept as written
//   PASS_GAP_MIN=30                => beacons less than 30 min apart are one pass (default 20)
//   STOP_GRACE_S=10                => a clean stop waits up to 10 s for the destinations
//                                     (default 5, at most 20: the service's stop timeout is 30)
//   TLE_FILE=elements.tle          => orbits from this element file (beside conf.ini unless
//                                     the path starts with "/"); ALTITUDE=520 => station at 520 m
//   MIN_ELEVATION=10               => passes count from 10 degrees (default 0)
//   DOWNLINK_HZ_PELIKO5=435525000  => Doppler shifts of PELIKO-5's downlink (DOWNLINK_HZ_ORVANIX)
//   SATNOGS_SYNC_MIN=60            => the recorder keeps the local mirror of SatNOGS DB in
//                                     step every 60 min (10 to 10080; off without the line)
//   SATNOGS_DB_TOKEN_FILE=token    => the API token read from that file (SATNOGS_DB_TOKEN in
//                                     the environment comes first); a path, never the token
//   SATNOGS_DB_API=http://127.0.0.1:8123/api  => another API root (a mirror of SatNOGS DB)
//   COLOR=red                      => notice "line 1: COLOR: unknown key; the line has no effect"
//   MQTT_TOPIC=st<NUL>ation        => notice "line 1: MQTT_TOPIC: "st\x00ation" holds a control
//                                     character; the line has no effect" (any key: no setting
//                                     means a control character)

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/source_address.hpp"
#include "sources/capture_guard.hpp"

namespace settings {

// Where the live client connects; the socket reads it. An empty host means none was set.
struct KissServer {
  std::string host;
  std::optional<std::uint16_t> port;
};

// Forwarding to SiDS servers as conf.ini sets it; forwarding/sids_setup.hpp checks the values
// and says what is wrong with them, so they are kept here as they were written.
struct SidsKeys {
  bool submit = false;            // SIDS_SUBMIT=YES in any case
  std::vector<std::string> urls;  // every SIDS_URL line in order; none means the default
  std::optional<std::string> callsign;
  std::optional<std::string> latitude;
  std::optional<std::string> longitude;
  std::optional<std::string> norad_peliko5;
  std::optional<std::string> norad_orvanix;
};

// The station's dashboards as conf.ini sets them; forwarding/station_outputs.hpp checks the values
// and says what is wrong with them. The password and the token are never shown or logged.
//   MQTT_URL=mqtt://127.0.0.1:1883  MQTT_TOPIC=tlm/station1  INFLUX_URL=http://db:8086/write?db=tlm
struct DashboardKeys {
  std::optional<std::string> mqtt_url;
  std::optional<std::string> mqtt_user;
  std::optional<std::string> mqtt_password;
  std::optional<std::string> mqtt_topic;
  std::optional<std::string> influx_url;
  std::optional<std::string> influx_token;
};

// The orbit stage's keys (orbit/): the element file, the station's height (LATITUDE and
// LONGITUDE are SidsKeys'), the lowest elevation of a pass and the downlinks for the Doppler
// shift. Checked when read; unset means the default or, for the file, no orbits.
struct OrbitKeys {
  std::optional<std::string> tle_file;
  std::optional<double> altitude_m;           // -500 to 9000
  std::optional<double> min_elevation_deg;    // 0 to 89
  std::optional<double> downlink_hz_peliko5;  // 1 Hz to 100 GHz
  std::optional<double> downlink_hz_orvanix;
};

// A line of conf.ini that had no effect, and why. `key` is as written (upper-cased), empty
// when the line has none.
struct ConfNotice {
  int line = 0;  // 1-based
  std::string key;
  std::string reason;
  bool operator==(const ConfNotice&) const = default;
};

// "line 7: MIN_FREE_MB: \"-5\" is not a whole number of megabytes; the line has no effect"
std::string NoticeText(const ConfNotice& notice);

// The notices of the file at `path` in one status line: the first in full, then how many more.
//   "/home/op/conf.ini line 3: TCP_PORT: "x" is not ...; the line has no effect (and 2 more
//   lines that had no effect: tlm-decoder --check-config lists them)"
std::string NoticeSummary(const std::string& path, const std::vector<ConfNotice>& notices);

// What conf.ini set; an empty optional means its key never took effect.
struct Configuration {
  std::optional<std::string> image_path;
  std::optional<std::string> limits_path;  // LIMITS: another limits file than limits.ini
  KissServer server;
  std::optional<std::string> connection_text;
  std::optional<bool> screenshot_visible;
  std::optional<std::string> capture_path;
  std::optional<std::uint64_t> min_free_mb;
  std::optional<std::uint64_t> foreign_capture_mb;
  SidsKeys sids;
  // The SOURCE lines in order, each naming a source that neither TCP_SERVER/TCP_PORT nor an
  // earlier SOURCE line names.
  std::vector<SourceAddress> sources;
  // The KISS feed for other programs (live/kiss_feed_server.hpp): off without a port.
  std::optional<std::uint16_t> kiss_server_port;
  std::string kiss_server_address = "127.0.0.1";
  // The web view (web/web_server.hpp): off without a port. The token is a secret: never logged,
  // never printed.
  std::optional<std::uint16_t> http_port;
  std::string http_address = "127.0.0.1";
  std::optional<std::string> http_token;
  DashboardKeys dashboards;
  OrbitKeys orbit;
  std::optional<std::string> alarm_command;  // ALARM_COMMAND, as written
  std::optional<int> pass_gap_min;           // PASS_GAP_MIN: the gap that ends a pass
  std::optional<int> stop_grace_s;           // STOP_GRACE_S: a clean stop's wait for delivery
  std::optional<int> satnogs_sync_min;       // SATNOGS_SYNC_MIN: the recorder's mirror sync
  std::optional<std::string> satnogs_db_token_file;  // SATNOGS_DB_TOKEN_FILE
  std::optional<std::string> satnogs_db_api;         // SATNOGS_DB_API, as written
  std::vector<ConfNotice> notices;  // the lines that could not be read, in file order
  std::vector<std::string> keys;    // the keys of the lines that took effect, once each, in order
};

inline constexpr std::string_view kConfigurationFileName = "conf.ini";

// The keys conf.ini knows, in the order the example file and the manual page list them.
inline constexpr std::string_view kConfigurationKeys[] = {"TCP_SERVER",
                                                          "TCP_PORT",
                                                          "SOURCE",
                                                          "CAPTURE_PATH",
                                                          "MIN_FREE_MB",
                                                          "FOREIGN_CAPTURE_MB",
                                                          "IMAGE_PATH",
                                                          "SCREENSHOT",
                                                          "SIDS_SUBMIT",
                                                          "SIDS_URL",
                                                          "CALLSIGN",
                                                          "LATITUDE",
                                                          "LONGITUDE",
                                                          "NORAD_PELIKO5",
                                                          "NORAD_ORVANIX",
                                                          "MQTT_URL",
                                                          "MQTT_USER",
                                                          "MQTT_PASSWORD",
                                                          "MQTT_TOPIC",
                                                          "INFLUX_URL",
                                                          "INFLUX_TOKEN",
                                                          "LIMITS",
                                                          "ALARM_COMMAND",
                                                          "PASS_GAP_MIN",
                                                          "STOP_GRACE_S",
                                                          "HTTP_PORT",
                                                          "HTTP_ADDRESS",
                                                          "HTTP_TOKEN",
                                                          "SATNOGS_SYNC_MIN",
                                                          "SATNOGS_DB_TOKEN_FILE",
                                                          "SATNOGS_DB_API",
                                                          "TLE_FILE",
                                                          "ALTITUDE",
                                                          "MIN_ELEVATION",
                                                          "DOWNLINK_HZ_PELIKO5",
                                                          "DOWNLINK_HZ_ORVANIX"};

Configuration ParseConfiguration(std::string_view text);

// Every source the station listens to: TCP_SERVER/TCP_PORT first when both are set, then the
// SOURCE lines in order.
std::vector<SourceAddress> ReceiverSources(const Configuration& config);

// The gap between two beacons that ends a pass, in seconds: PASS_GAP_MIN or the default.
double PassGapSeconds(const Configuration& config);

// How long a clean stop waits for the destinations to deliver what waits: STOP_GRACE_S or the
// default of 5 s.
inline constexpr int kDefaultStopGraceSeconds = 5;
// The service manager kills the recorder 30 s after asking it to stop; the grace stays well
// below that.
inline constexpr int kLongestStopGraceSeconds = 20;
std::chrono::seconds StopGrace(const Configuration& config);

// The lowest elevation of a predicted pass: MIN_ELEVATION or 0 degrees.
double MinElevationDegrees(const Configuration& config);
// The NORAD ID a NORAD_PELIKO5 or NORAD_ORVANIX line gives (kept as written for SiDS): a whole
// number of 1 to 9 digits, none for anything else.
//   "99001" => 99001;   "TBD" => none;   "" => none
std::optional<std::uint32_t> NoradId(std::string_view text);

// SATNOGS_SYNC_MIN's range: more often would only ask SatNOGS DB again for nothing; a week is
// the longest the overlap of a run still makes sense for.
inline constexpr int kShortestSatnogsSyncMin = 10;
inline constexpr int kLongestSatnogsSyncMin = 7 * 24 * 60;

// The capture guard's limits that conf.ini sets, the defaults for what it does not.
sources::CaptureLimits CaptureLimitsOf(const Configuration& config);

// Why ALARM_COMMAND cannot be run, "" when it can or is not set; the line is split as the
// command runs it (core/command_words.hpp).
//   say "unfinished => "ALARM_COMMAND cannot be used: a double quote is not closed"
std::string AlarmCommandProblem(std::string_view command_line);

// conf.ini is a few lines; anything larger is not one.
inline constexpr std::size_t kConfigurationLimit = 64 * 1024;

// `folder` ends with "/". A file that is missing or cannot be read is the same as an empty one.
Configuration ReadConfigurationFile(const std::string& folder);
// The same for the file at `path`, its paths (CAPTURE_PATH, IMAGE_PATH, LIMITS) taken from
// the folder of `path` unless they start with "/" (TLE_FILE and SATNOGS_DB_TOKEN_FILE too);
// `error` (when given) receives why it could not be read: one that is not a regular file (never
// waited on), one over the limit, or, when `must_exist` (a file named on the command line), a
// missing one. A missing conf.ini of the usual places is the same as an empty one.
Configuration ReadConfigurationPath(const std::string& path, std::string* error = nullptr,
                                    bool must_exist = false);

}  // namespace settings
