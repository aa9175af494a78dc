#pragma once
// The badge beside the value grid while the satellite it shows is stale (core/stale_watch.hpp):
// how long ago its last beacon was heard, in the largest whole unit.
//   45 s => "STALE, last heard 45 s ago"     150 s => "STALE, last heard 2 min ago"
//   3 h  => "STALE, last heard 3 hours ago"  1 day => "STALE, last heard 1 day ago"

#include <cstdint>
#include <string>

#include "core/satellite.hpp"

namespace core {

class Session;

std::string StaleBadgeText(double silent_seconds);

// The badge of `satellite` at `now_ms`; "" while it is not stale.
std::string StaleBadge(const Session& session, Satellite satellite, std::int64_t now_ms);

// The badge of the satellite of the navigator's record at `now_ms` (the station's time,
// milliseconds since 1970 UTC); "" while that satellite is not stale.
std::string ShownStaleBadge(const Session& session, std::int64_t now_ms);

}  // namespace core
