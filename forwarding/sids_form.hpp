#pragma once
// The form a SiDS server (SatNOGS DB's telemetry API among them) takes for one received frame:
// application/x-www-form-urlencoded, the frame as upper-case hex of its bytes after the KISS
// command byte, the reception time in UTC with milliseconds, the station's callsign and
// position.
//   norad 99001, 2026-12-13 10:11:12.005 UTC, frame 96 A4 ..., station DL1ABC 48.15N 11.58E
//   => noradID=99001&source=DL1ABC&timestamp=2026-12-13T10%3A11%3A12.005Z&frame=96A4...
//      &locator=longLat&longitude=11.58E&latitude=48.15N&version=0.2

#include <cstdint>
#include <string>
#include <string_view>

#include "forwarding/sids_setup.hpp"

namespace forwarding {

struct SidsFrame {
  std::uint32_t norad_id = 0;
  std::int64_t reception_unix_ms = 0;  // milliseconds since 1970, UTC
  std::string_view bytes;              // the frame after the KISS command byte, un-escaped
};

// "2026-12-13T10:11:12.005Z"
std::string SidsTimestamp(std::int64_t unix_ms);

// Appends `value` form-encoded: letters, digits and "-._*" as they are, a blank as "+", every
// other byte as "%" and two upper-case hex digits.
void AppendFormValue(std::string& out, std::string_view value);

std::string SidsForm(const SidsStation& station, const SidsFrame& frame, std::string_view version);

// The decoded value of `field` in a form, "" when it is not there (log lines name the
// reception time of a frame they are about).
std::string FormField(std::string_view form, std::string_view field);

}  // namespace forwarding
