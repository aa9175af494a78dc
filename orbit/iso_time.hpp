#pragma once
// UTC times as the orbit tables write them: ISO 8601 with milliseconds and "Z".
//   IsoUtcText(0)                              => "1970-01-01T00:00:00.000Z"
//   ReadIsoUtc("2026-12-15T10:00:00Z")         => 1797328800
//   ReadIsoUtc("2026-12-15")                   => midnight of that day
// Julian dates come with them because the propagator and the sidereal time count in days.

#include <optional>
#include <string>
#include <string_view>

namespace orbit {

constexpr double kUnixEpochJulianDay = 2440587.5;

double UnixSecondsOf(int year, int month, int day);
std::string IsoUtcText(double unix_seconds);
// "YYYY-MM-DD", "YYYY-MM-DDTHH:MM[:SS[.fff]]" with an optional "Z"; nullopt for anything else.
std::optional<double> ReadIsoUtc(std::string_view text);

}  // namespace orbit
