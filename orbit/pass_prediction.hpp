#pragma once
// Predicted passes: when a satellite rises above the station's lowest useful elevation (AOS),
// when it is highest and when it sets again (LOS), from its elements alone.
//   LEO at 550 km, station at 48 N, 7 days, 0 degrees  => about 30 passes of 3 to 11 minutes
// The search steps through time by a step that the elevation's distance from the threshold and
// the fastest the elevation can change allow, so that no pass falls between two steps, then
// finds each crossing by bisection and the highest point by golden-section search, both to a
// millisecond.

#include <vector>

#include "orbit/station_view.hpp"

namespace orbit {

struct PredictedPass {
  double aos = 0;  // UTC seconds since 1970
  double los = 0;
  double max_elevation_time = 0;
  double max_elevation_deg = 0;
  double aos_azimuth_deg = 0;
  double los_azimuth_deg = 0;
};

struct PassSearch {
  std::vector<PredictedPass> passes;  // oldest first
  // A propagation error ends the search (a decayed satellite has no later passes).
  Sgp4Error error = Sgp4Error::kNone;
  double error_time = 0;
};

// Every pass whose AOS lies before `to` and whose LOS lies after `from`: a pass under way at
// `from` is given with its real AOS, one under way at `to` with its real LOS. A satellite that
// stays in view for more than a day (geostationary) has no passes. UT1 - UTC as in earth_frame.hpp:
// leaving it at 0 moves an AOS by well under a second.
PassSearch PredictPasses(const TrackedSatellite& satellite, const StationView& station, double from,
                         double to, double min_elevation_deg, double ut1_minus_utc_s = 0);

}  // namespace orbit
