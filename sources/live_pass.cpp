#include "sources/live_pass.hpp"

#include "sources/clock.hpp"

namespace sources {

std::string LivePassText(std::int64_t connected_utc_ms, std::uint64_t beacons) {
  // The stamp to the second: the milliseconds of a connection time tell the operator nothing.
  const std::string since = "since " + UtcStampText(connected_utc_ms).substr(0, 19) + " UTC, ";
  if (beacons == 0) return since + "no beacons yet";
  return since + std::to_string(beacons) + (beacons == 1 ? " beacon" : " beacons");
}

}  // namespace sources
