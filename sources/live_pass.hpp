#pragma once
// The text of a live pass for the connection line: since when the client is connected and how
// many beacons it decoded since then, so an operator who comes back to an unattended window sees
// at a glance whether the pass is going on.
//   connected at 1658311872005, 0 beacons  => "since 2022-07-20 10:11:12 UTC, no beacons yet"
//   connected at 1658311872005, 1 beacon   => "since 2022-07-20 10:11:12 UTC, 1 beacon"
//   connected at 1658311872005, 5 beacons  => "since 2022-07-20 10:11:12 UTC, 5 beacons"

#include <cstdint>
#include <string>

namespace sources {

std::string LivePassText(std::int64_t connected_utc_ms, std::uint64_t beacons);

}  // namespace sources
