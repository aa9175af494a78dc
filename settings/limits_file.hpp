#pragma once
// limits.ini: one line per channel, its caption as in the CSV header and the JSON "values",
//   Caption = red_low, yellow_low, yellow_high, red_high[, persistence]
//   OBDH Temperature = , , 20, 40        # no lower bounds; yellow above 20, red above 40
//   Battery Volt = 3300, 3500, 4200, 4300, 3
// Any bound may be left empty; persistence (beacons in a row before a level changes) is 1 unless
// given. A "#" in the first column starts a comment line, a blank and "#" a comment after the
// value. A line that cannot be read has no effect and becomes a notice with its line number, as
// in conf.ini; a channel named twice keeps its last line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/channel_limits.hpp"
#include "settings/configuration.hpp"
#include "settings/folders.hpp"

namespace settings {

inline constexpr std::string_view kLimitsFileName = "limits.ini";

struct LimitsFile {
  core::LimitTable limits{};
  std::vector<ConfNotice> notices;
};

LimitsFile ParseLimits(std::string_view text);

// The file at `path`; a missing file is no limits at all unless `must_exist` (LIMITS= names it).
LimitsFile ReadLimitsPath(const std::string& path, std::string* error, bool must_exist);

// The limits file to read: `option` as it is given (--limits, taken from the working folder, or
// conf.ini's LIMITS=, which ReadConfigurationPath took from conf.ini's folder), else limits.ini
// beside `config_path`.
//   ("/home/op/.config/tlm-decoder/conf.ini", none)     => ".../tlm-decoder/limits.ini"
//   ("/home/op/.config/tlm-decoder/conf.ini", "l2.ini") => "l2.ini"
std::string LimitsFilePath(const std::string& config_path,
                           const std::optional<std::string>& option);

// The station's limits for the window and the recorder, by conf.ini's LIMITS= or beside it; a
// file LIMITS= names must exist, limits.ini need not.
struct StationLimits {
  std::string path;
  LimitsFile file;
  std::string error;  // why the file could not be read
};
StationLimits ReadStationLimits(const std::string& config_path, const Configuration& config);

}  // namespace settings
