#pragma once
// The newest element set of one satellite from SatNOGS DB's API (GET <api>/tle/?norad_cat_id=N,
// with the same token as the telemetry), written as a TLE file for the orbit stage: the name line
// as SatNOGS DB gives it, then the two element lines, each checked (69 characters, the line's
// number, the NORAD ID, the checksum) before anything is written.
//   [{"tle0": "0 PELIKO-5", "tle1": "1 99001U ...", "tle2": "2 99001 ...",
//     "tle_source": "Space-Track", "norad_cat_id": 99001, "updated": "2026-12-14T06:00:00Z"}, ...]
//     => the entry with the latest "updated": "0 PELIKO-5\n1 99001U ...\n2 99001 ...\n"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace forwarding {

struct SatnogsTle {
  std::string name;  // tle0
  std::string line1;
  std::string line2;
  std::string source;   // tle_source
  std::string updated;  // as SatNOGS DB writes it
};

// The newest set of `norad` in a /tle/ answer; nullopt with `error` set when there is none or
// the newest is not a valid element set.
std::optional<SatnogsTle> ParseSatnogsTle(std::string_view body, std::uint32_t norad,
                                          std::string& error);

// Whether `line` is element line `number` (1 or 2) of `norad`, its checksum right.
bool IsTleLine(std::string_view line, int number, std::uint32_t norad);

// The three lines of the file, each ended by LF.
std::string TleFileText(const SatnogsTle& tle);

// Whether `text` is a file TleFileText would give for `norad` (so that it may be replaced).
bool IsTleFileOf(std::string_view text, std::uint32_t norad);

struct SatnogsTleFetch {
  std::optional<SatnogsTle> tle;
  std::string failure;  // "" or why there is none
  bool token_refused = false;
};

// One request, no retry (an element set is asked for by hand, and asked again the same way).
SatnogsTleFetch FetchSatnogsTle(const std::string& api, const std::string& token,
                                std::uint32_t norad, std::chrono::milliseconds timeout);

}  // namespace forwarding
