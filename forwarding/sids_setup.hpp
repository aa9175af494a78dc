#pragma once
// What the forwarding to SiDS servers works with, checked from conf.ini's keys: the station
// (callsign and position in the form's hemisphere notation), the servers, and the catalogue
// numbers the two satellites are submitted under. A value that cannot be used is named with
// the reason.
//   CALLSIGN=DL1ABC LATITUDE=48.15 LONGITUDE=-11.58 => DL1ABC, "48.15N", "11.58W"
//   no SIDS_URL                                     => https://db.satnogs.org/api/telemetry/
//   SIDS_URL=ftp://db.example/                      => refused: "is not an http:// or https:// URL"
//   no LATITUDE                                     => problem "conf.ini sets no LATITUDE"
//   SIDS_URL twice (or once more with a password)   => one server, a notice for the repeat

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/configuration.hpp"

namespace forwarding {

inline constexpr std::string_view kSatnogsDbUrl = "https://db.satnogs.org/api/telemetry/";

struct SidsStation {
  std::string callsign;
  std::string latitude;   // "48.15N"
  std::string longitude;  // "11.58E"
};

struct SidsSetup {
  bool submit = false;  // SIDS_SUBMIT=YES: on from the start
  SidsStation station;
  std::vector<std::string> servers;  // the usable URLs, in the order conf.ini gives them
  std::optional<std::uint32_t> norad_peliko5;
  std::optional<std::uint32_t> norad_orvanix;
  std::string problem;               // why nothing can be forwarded; empty when all is there
  std::vector<std::string> notices;  // every value refused, and why
};

SidsSetup SetUpSids(const settings::SidsKeys& keys);

// The line that says forwarding stays off, "" when `setup` has no problem:
//   "SiDS forwarding off: conf.ini sets no CALLSIGN"
std::string SidsOffText(const SidsSetup& setup);

// "" for a URL with the scheme http or https (in any case) and a host; otherwise why not.
std::string UrlProblem(std::string_view url);

// Decimal degrees in the form's notation: the absolute value as written and the hemisphere.
//   "-48.15", 'N', 'S', 90 => "48.15S";  "+11.58", 'E', 'W', 180 => "11.58E"
// nullopt for anything but a decimal number within +-limit.
std::optional<std::string> HemisphereDegrees(std::string_view degrees, char positive, char negative,
                                             double limit);

// The host (and port) of a URL, which the log lines name: "https://u@db.example:8443/x"
// => "db.example:8443". Control characters are escaped as in EscapedText.
std::string ServerName(std::string_view url);

// The URL as log lines and the window show it: without a user name and password (everything
// between "://" and the last "@", whatever it holds) and with control characters escaped.
//   "https://u:secret@db.example/api/" => "https://db.example/api/"
//   "https://u:pa/ss@db.example/api/"  => "https://db.example/api/"
//   "http://h/\0x"                     => "http://h/\x00x"
std::string LoggedUrl(std::string_view url);

// A value from conf.ini as a log line shows it: bytes below 32 and 127 as "\xNN", so that no
// line is cut, coloured or hidden by what a setting holds.
//   "DL1\r\nABC" => "DL1\x0D\x0AABC"
std::string EscapedText(std::string_view text);

// The catalogue number to submit a beacon of `satellite` ("PELIKO-5", "ORVANIX") under.
std::optional<std::uint32_t> NoradIdOf(const SidsSetup& setup, std::string_view satellite);

}  // namespace forwarding
