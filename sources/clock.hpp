#pragma once
// The current time in UTC and the text forms of reception stamps. The clock and the time-zone
// information come from the platform; nothing here keeps state.
//   zone bias -60, daylight bias -60, daylight in force  => UtcOffsetMinutes +120
//   local 2022-07-20 12:00:00.250 at +120                => UtcStamp "2022-07-20 10:00:00.250"
//   UnixMillisText(1658311872005), "C" locale            => "07/20/22 10:11:12.005"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.hpp"
#include "core/platform.hpp"

namespace sources {

inline constexpr std::size_t kUtcStampLength = 23;

// Minutes by which local time is ahead of UTC: -(bias + daylight bias) while daylight time is
// in force, -(bias + standard bias) otherwise (a failed query reads as all zero: offset 0).
std::int16_t UtcOffsetMinutes(const core::TimeZoneInfo& zone);

// UTC milliseconds since 1970 of one local clock reading.
std::int64_t UtcMillis(core::LocalClockReading reading, const core::TimeZoneInfo& zone);

// The current UTC date-time to the whole second.
core::DateTime UtcNow(core::Platform& platform);

// "yyyy-MM-dd HH:nn:ss.fff" of the current UTC time, 23 characters. The seconds and their
// thousandths come from one clock reading, so they always belong to the same second.
std::string UtcStamp(core::Platform& platform);

// The same form for a given UTC millisecond count (the beacon generator stamps with it).
std::string UtcStampText(std::int64_t utc_millis);

// The inverse: the UTC milliseconds of a UtcStamp text (23 characters, digits where digits
// belong, a real date and time); nullopt for any other text.
//   "2022-07-20 10:11:12.005" => 1658311872005      "2022-02-30 10:11:12.005" => nullopt
std::optional<std::int64_t> UtcStampMillis(std::string_view stamp);

// The milliseconds a UtcStamp text can show: the years 1970 to 9999.
inline constexpr std::int64_t kLastUtcStampMillis = 253402300799999;

// DateText of the whole seconds, ".", the milliseconds with three digits: the reception time of a
// numeric timestamp frame. Seconds outside the date range give "" before the ".".
std::string UnixMillisText(std::uint64_t millis, const core::RegionalDateFormat& format);
void AppendUnixMillisText(std::string& out, std::uint64_t millis,
                          const core::RegionalDateFormat& format);

}  // namespace sources
