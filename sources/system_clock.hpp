#pragma once
// The local clock and the time-zone information of this machine, read from the C library, for
// the real platform. The zone is described the classic way the clock expects (UTC = local +
// bias): the bias is the standard offset negated, and while daylight time is in force the
// daylight bias is what daylight time adds on top of it.
//   Europe/Berlin in July: gmtoff +7200, isdst 1, standard +3600 => bias -60, daylight bias -60
//   Asia/Kolkata:          gmtoff +19800, isdst 0                 => bias -330

#include "core/platform.hpp"

namespace sources {

// Milliseconds since 1970-01-01 00:00:00 local time, from one reading of the system clock.
core::LocalClockReading SystemLocalNow();

// The zone as it stands now.
core::TimeZoneInfo SystemTimeZone();

// The zone from the C library's figures: the offset east of UTC now (tm_gmtoff, seconds),
// whether daylight time is in force (tm_isdst > 0) and the zone's standard offset (seconds).
core::TimeZoneInfo TimeZoneFromOffsets(long gmtoff_seconds, bool daylight_in_force,
                                       long standard_gmtoff_seconds);

}  // namespace sources
