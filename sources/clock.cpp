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
  if (c.year < 0 || c.year > 9999) {
    char text[40];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", c.year,
                                c.month, c.day, c.hour, c.minute, c.second, millis);
    return std::string(text, static_cast<std::size_t>(n));
  }
  // Every live frame is stamped three times: digits by hand, not a format string's parse.
  std::string text = "0000-00-00 00:00:00.000";
  const auto put = [&text](std::size_t last, int value, int digits) {
    for (int k = 0; k < digits; ++k, value /= 10) {
      text[last - static_cast<std::size_t>(k)] = static_cast<char>('0' + value % 10);
    }
  };
  put(3, c.year, 4);
  put(6, c.month, 2);
  put(9, c.day, 2);
  put(12, c.hour, 2);
  put(15, c.minute, 2);
  put(18, c.second, 2);
  put(22, millis, 3);
  return text;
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

std::optional<std::int64_t> UtcStampMillis(std::string_view stamp) {
  constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd.ddd";
  if (stamp.size() != kPattern.size()) return std::nullopt;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    if (kPattern[i] == 'd' ? !digit : stamp[i] != kPattern[i]) return std::nullopt;
  }
  const auto number = [stamp](std::size_t first, std::size_t length) {
    int value = 0;
    for (std::size_t i = first; i < first + length; ++i) value = value * 10 + (stamp[i] - '0');
    return value;
  };
  const core::CivilTime civil{number(0, 4),  number(5, 2),  number(8, 2),
                              number(11, 2), number(14, 2), number(17, 2)};
  if (civil.year < 1970) return std::nullopt;
  const core::DateTime seconds = core::FromCivil(civil);
  // A day or time out of range comes back as another date: such a text names no time.
  const core::CivilTime back = core::ToCivil(seconds);
  if (back.year != civil.year || back.month != civil.month || back.day != civil.day ||
      back.hour != civil.hour || back.minute != civil.minute || back.second != civil.second) {
    return std::nullopt;
  }
  return seconds.seconds * kMillisPerSecond + number(20, 3);
}

std::string UnixMillisText(std::uint64_t millis, const core::RegionalDateFormat& format) {
  std::string text;
  AppendUnixMillisText(text, millis, format);
  return text;
}

}  // namespace sources
