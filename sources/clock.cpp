#include "sources/clock.hpp"

#include <cstdio>

namespace sources {

namespace {

constexpr std::int64_t kMillisPerSecond = 1000;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

std::int16_t UtcOffsetMinutes(const core::TimeZoneInfo& zone) {
  const int extra = zone.daylight_in_force ? zone.daylight_bias : zone.standard_bias;
  return static_cast<std::int16_t>(-zone.bias - extra);
}

std::int64_t UtcMillis(core::LocalClockReading reading, const core::TimeZoneInfo& zone) {
  return reading.local_millis - std::int64_t{UtcOffsetMinutes(zone)} * 60 * kMillisPerSecond;
}

core::DateTime UtcNow(core::Platform& platform) {
  const core::LocalClockReading reading = platform.LocalNow();
  return {FloorDiv(UtcMillis(reading, platform.TimeZone()), kMillisPerSecond)};
}

std::string UtcStamp(core::Platform& platform) {
  const core::LocalClockReading reading = platform.LocalNow();
  return UtcStampText(UtcMillis(reading, platform.TimeZone()));
}

std::string UtcStampText(std::int64_t utc_millis) {
  const std::int64_t seconds = FloorDiv(utc_millis, kMillisPerSecond);
  const auto millis = static_cast<int>(utc_millis - seconds * kMillisPerSecond);
  const core::CivilTime c = core::ToCivil({seconds});
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year,
                              c.month, c.day, c.hour, c.minute, c.second, millis);
  return std::string(text, static_cast<std::size_t>(n));
}

void AppendUnixMillisText(std::string& out, std::uint64_t millis,
                          const core::RegionalDateFormat& format) {
  const std::uint64_t seconds = millis / kMillisPerSecond;
  const auto fraction = static_cast<unsigned>(millis % kMillisPerSecond);
  out += core::DateText(core::UnixToDate(static_cast<double>(seconds)), format);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + fraction / 100));
  out.push_back(static_cast<char>('0' + fraction / 10 % 10));
  out.push_back(static_cast<char>('0' + fraction % 10));
}

std::string UnixMillisText(std::uint64_t millis, const core::RegionalDateFormat& format) {
  std::string text;
  AppendUnixMillisText(text, millis, format);
  return text;
}

}  // namespace sources
