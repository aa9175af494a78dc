#pragma once
// What the recorder checks before it starts, in one place without Qt that the recorder and
// --check-config share, so that the check says exactly what a start would: every reason the
// recorder would refuse to start, every line of conf.ini or of the limits file without effect,
// and every output that conf.ini turns on or names but that would stay off or leave a value
// unused. One line each, in the order the recorder meets them:
//   refusal    cannot read /home/op/station.ini: No such file or directory
//   no effect  /home/op/conf.ini line 3: TCP_PORT: "x" is not a port number (1 to 65535); ...
//   refusal    cannot read /home/op/l2.ini: No such file or directory          (LIMITS=l2.ini)
//   refusal    /home/op/conf.ini names no receiver to connect to: no TCP_SERVER and ...
//   refusal    /home/op/conf.ini ALARM_COMMAND cannot be used: a double quote is not closed
//   output     SiDS: SIDS_URL ftp://db.example/ is not an http:// or https:// URL; not used
//   output     SiDS forwarding off: conf.ini sets no CALLSIGN                  (SIDS_SUBMIT=YES)
//   output     MQTT off: MQTT_URL: give mqtt://HOST[:PORT] or mqtts://HOST[:PORT]
//   refusal    cannot serve the KISS feed on 127.0.0.1:8100: Address already in use
//   refusal    the web view on 0.0.0.0 needs HTTP_TOKEN: set HTTP_TOKEN in conf.ini, or ...
//   refusal    cannot serve the web view on 127.0.0.1:8080: Address already in use
// Paths in the lines show control characters as \xNN.

#include <string>
#include <vector>

#include "settings/command_line.hpp"
#include "settings/configuration.hpp"
#include "settings/folders.hpp"
#include "settings/limits_file.hpp"

namespace headless {

enum class StartReasonKind {
  kRefusal,   // the recorder would not start
  kNoEffect,  // a line of conf.ini or of the limits file that the recorder names and skips
  kOutput,    // what an output says when it starts: a value it cannot use, or why it stays off
};

struct StartReason {
  StartReasonKind kind = StartReasonKind::kRefusal;
  std::string text;
};

// Exit statuses of the recorder and of --check-config.
inline constexpr int kStartsClean = 0;
inline constexpr int kStartsWithNotices = 1;  // --check-config only: the recorder would run
inline constexpr int kRefusesToStart = 2;     // the unit's RestartPreventExitStatus

struct StationStart {
  std::string config_path;
  bool config_missing = false;  // the usual conf.ini is not there (a named one is an error)
  settings::Configuration config;
  settings::StationLimits limits;
  std::string capture_folder;  // "" when none could be decided
  std::vector<StartReason> reasons;

  bool Refused() const;
  // kRefusesToStart, kStartsWithNotices when there is another reason, else kStartsClean.
  int ExitStatus() const;
};

// Reads conf.ini (settings/folders.hpp says which) and the limits file and checks everything the
// recorder would use.
StationStart CheckStationStart(const settings::CommandLine& line, const settings::Environment& env);

// Whether the KISS feed could listen on `address`:`port` now: "" when it could, else the line
// that says why not.
std::string KissFeedProblem(const std::string& address, std::uint16_t port);

// Whether the web view (HTTP_PORT) could start as conf.ini sets it: "" when it is off or could
// listen, else the line that says why not (an address open to the network without HTTP_TOKEN,
// a port that another program holds).
std::string WebViewProblem(const settings::Configuration& config);

}  // namespace headless
