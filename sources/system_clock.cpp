#include "sources/system_clock.hpp"

#include <time.h>

namespace sources {

namespace {

// The standard offset of the zone in the year of `now`: the offset of a moment of that year
// without daylight time. Midwinter and midsummer cover both hemispheres; a zone that keeps
// daylight time all year has no such moment, and its current offset counts as standard.
long StandardOffset(const tm& local_now) {
  if (local_now.tm_isdst <= 0) return local_now.tm_gmtoff;
  for (int month : {0, 6}) {
    tm probe{};
    probe.tm_year = local_now.tm_year;
    probe.tm_mon = month;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    probe.tm_isdst = -1;
    const time_t t = mktime(&probe);
    tm local{};
    if (t != static_cast<time_t>(-1) && localtime_r(&t, &local) != nullptr && local.tm_isdst == 0) {
      return local.tm_gmtoff;
    }
  }
  return local_now.tm_gmtoff;
}

}  // namespace

core::TimeZoneInfo TimeZoneFromOffsets(long gmtoff_seconds, bool daylight_in_force,
                                       long standard_gmtoff_seconds) {
  core::TimeZoneInfo zone;
  if (daylight_in_force) {
    zone.bias = static_cast<int>(-standard_gmtoff_seconds / 60);
    zone.daylight_bias = static_cast<int>(-(gmtoff_seconds - standard_gmtoff_seconds) / 60);
  } else {
    zone.bias = static_cast<int>(-gmtoff_seconds / 60);
  }
  zone.daylight_in_force = daylight_in_force;
  return zone;
}

core::LocalClockReading SystemLocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  long gmtoff = 0;
  if (localtime_r(&ts.tv_sec, &local) != nullptr) gmtoff = local.tm_gmtoff;
  return {(static_cast<std::int64_t>(ts.tv_sec) + gmtoff) * 1000 + ts.tv_nsec / 1000000};
}

core::TimeZoneInfo SystemTimeZone() {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return {};  // read as zero: offset 0
  return TimeZoneFromOffsets(local.tm_gmtoff, local.tm_isdst > 0, StandardOffset(local));
}

}  // namespace sources
