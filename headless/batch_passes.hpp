#pragma once
// `tlm-batch passes`: the predicted passes of the satellites of an element file over the
// station, as a table on standard output or in a file.
//   tlm-batch passes --tle sats.tle --from 2026-12-15 --location 48.15,11.58,520
//     stdout:
//     satellite;aos;los;max_elevation_time;max_elevation_deg;aos_azimuth_deg;los_azimuth_deg
//             PELIKO-5;2026-12-15T00:29:33.601Z;2026-12-15T00:40:44.584Z;2026-12-15T00:35:10.254Z;24.463;23.935;164.487
//             ...
// The elements come from --tle or conf.ini's TLE_FILE, the station from --location or conf.ini
// (LATITUDE, LONGITUDE, ALTITUDE), the threshold from --min-elevation, MIN_ELEVATION or the
// horizon. Notices of the element file, elements too old for the span and propagation failures go
// to standard error; a run without a usable set or station writes nothing and fails.

#include <ostream>
#include <string_view>

#include "settings/passes_command_line.hpp"

namespace headless {

inline constexpr std::string_view kPredictedPassHeader =
    "satellite;aos;los;max_elevation_time;max_elevation_deg;aos_azimuth_deg;los_azimuth_deg";

// The exit status of the batch (headless/batch_conversion.hpp); `now_unix` is the default start.
int RunPassPrediction(const settings::PassesCommandLine& line, double now_unix, std::ostream& out,
                      std::ostream& err);

// The whole `passes` command after its word: help, usage errors, the run.
int RunPassesCommand(const std::vector<std::string>& args, double now_unix, std::ostream& out,
                     std::ostream& err);

}  // namespace headless
