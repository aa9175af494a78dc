#include "orbit/iso_time.hpp"

#include <cmath>
#include <cstdio>

#include "core/date_time.hpp"

namespace orbit {

double UnixSecondsOf(int year, int month, int day) {
  return static_cast<double>(core::FromCivil({year, month, day, 0, 0, 0}).seconds);
}

std::string IsoUtcText(double unix_seconds) {
  // Rounded to the millisecond first, so 59.9996 s becomes the next minute, not "60.000".
  const auto millis = static_cast<std::int64_t>(std::llround(unix_seconds * 1000.0));
  std::int64_t whole = millis / 1000;
  int fraction = static_cast<int>(millis % 1000);
  if (fraction < 0) {
    fraction += 1000;
    --whole;
  }
  const core::CivilTime c = core::ToCivil({whole});
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", c.year, c.month, c.day,
                c.hour, c.minute, c.second, fraction);
  return text;
}

std::optional<double> ReadIsoUtc(std::string_view text) {
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0;
  int used = 0;
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10) {
    return std::nullopt;
  }
  if (copy.size() > 10) {
    if (copy[10] != 'T' && copy[10] != ' ') return std::nullopt;
    int rest = 0;
    if (std::sscanf(copy.c_str() + 11, "%2d:%2d%n", &hour, &minute, &rest) != 2 || rest != 5) {
      return std::nullopt;
    }
    const std::size_t after = 16;
    if (copy.size() > after) {
      if (copy[after] != ':' || copy.size() < after + 3) return std::nullopt;
      char* end = nullptr;
      second = std::strtod(copy.c_str() + after + 1, &end);
      if (end != copy.c_str() + copy.size() || second < 0 || second >= 61) return std::nullopt;
    }
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59) {
    return std::nullopt;
  }
  return UnixSecondsOf(year, month, day) + hour * 3600.0 + minute * 60.0 + second;
}

}  // namespace orbit
