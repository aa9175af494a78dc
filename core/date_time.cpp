#include "core/date_time.hpp"

#include <langinfo.h>
#include <cmath>
#include <ctime>

namespace core {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// 0100-01-01 00:00:00 and 9999-12-31 23:59:59 in seconds since 1970.
constexpr double kMinSeconds = -59011459200.0;
constexpr double kMaxSeconds = 253402300799.0;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 to proleptic Gregorian date (Howard Hinnant's civil_from_days).
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

std::int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::tm ToTm(const CivilTime& c) {
  std::tm tm{};
  tm.tm_year = c.year - 1900;
  tm.tm_mon = c.month - 1;
  tm.tm_mday = c.day;
  tm.tm_hour = c.hour;
  tm.tm_min = c.minute;
  tm.tm_sec = c.second;
  const std::int64_t days = DaysFromCivil(c.year, c.month, c.day);
  tm.tm_wday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  tm.tm_yday = static_cast<int>(days - DaysFromCivil(c.year, 1, 1));
  return tm;
}

locale_t OpenLocale(const std::string& name) {
  locale_t loc = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
  if (loc == static_cast<locale_t>(nullptr)) {
    loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  }
  return loc;
}

std::string Format(const char* pattern, const std::tm& tm, locale_t loc) {
  char buffer[128];
  const std::size_t n = strftime_l(buffer, sizeof buffer, pattern, &tm, loc);
  return std::string(buffer, n);
}

// Compiles a time pattern into steps: 'H', 'I', 'M', 'S', 'p' for the fields, 'L' followed by a
// character for literal text. Gives "" when the pattern uses anything else.
std::string CompileTimePattern(std::string_view pattern, std::string_view ampm_pattern,
                               int depth = 0) {
  std::string steps;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      steps += 'L';
      steps += pattern[i];
      continue;
    }
    if (++i == pattern.size()) return {};
    std::string expanded;
    switch (pattern[i]) {
      case 'H':
      case 'I':
      case 'M':
      case 'S':
      case 'p':
        steps += pattern[i];
        break;
      case '%':
        steps += "L%";
        break;
      case 'T':
        expanded = CompileTimePattern("%H:%M:%S", ampm_pattern, depth + 1);
        break;
      case 'R':
        expanded = CompileTimePattern("%H:%M", ampm_pattern, depth + 1);
        break;
      case 'r':
        if (depth > 0) return {};
        expanded = CompileTimePattern(ampm_pattern, ampm_pattern, depth + 1);
        break;
      default:
        return {};
    }
    if (pattern[i] == 'T' || pattern[i] == 'R' || pattern[i] == 'r') {
      if (expanded.empty()) return {};
      steps += expanded;
    }
  }
  return steps;
}

void AppendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

CivilTime ToCivil(DateTime value) {
  const std::int64_t day = FloorDiv(value.seconds, kSecondsPerDay);
  const std::int64_t rest = value.seconds - day * kSecondsPerDay;
  CivilTime c{};
  CivilFromDays(day, c.year, c.month, c.day);
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  return c;
}

DateTime FromCivil(const CivilTime& c) {
  return {DaysFromCivil(c.year, c.month, c.day) * kSecondsPerDay + std::int64_t{c.hour} * 3600 +
          std::int64_t{c.minute} * 60 + c.second};
}

std::optional<DateTime> UnixToDate(double seconds) {
  if (!std::isfinite(seconds) || seconds < kMinSeconds || seconds > kMaxSeconds)
    return std::nullopt;
  return DateTime{static_cast<std::int64_t>(std::floor(seconds))};
}

RegionalDateFormat::RegionalDateFormat(const std::string& locale_name)
    : locale_(OpenLocale(locale_name), [](locale_t loc) {
        if (loc != static_cast<locale_t>(nullptr)) freelocale(loc);
      }) {
  const locale_t loc = locale_.get();
  time_steps_ = CompileTimePattern(nl_langinfo_l(T_FMT, loc), nl_langinfo_l(T_FMT_AMPM, loc));
  am_ = nl_langinfo_l(AM_STR, loc);
  pm_ = nl_langinfo_l(PM_STR, loc);
}

void RegionalDateFormat::AppendTime(std::string& out, const std::tm& tm) const {
  if (time_steps_.empty()) {
    out += Format("%X", tm, locale_.get());
    return;
  }
  for (std::size_t i = 0; i < time_steps_.size(); ++i) {
    switch (time_steps_[i]) {
      case 'H':
        AppendTwoDigits(out, tm.tm_hour);
        break;
      case 'I':
        AppendTwoDigits(out, tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12);
        break;
      case 'M':
        AppendTwoDigits(out, tm.tm_min);
        break;
      case 'S':
        AppendTwoDigits(out, tm.tm_sec);
        break;
      case 'p':
        out += tm.tm_hour < 12 ? am_ : pm_;
        break;
      default:
        out += time_steps_[++i];
        break;  // 'L' and its character
    }
  }
}

std::string RegionalDateFormat::Text(std::optional<DateTime> value) const {
  if (!value) return {};
  const std::int64_t day = FloorDiv(value->seconds, kSecondsPerDay);
  const std::tm tm = ToTm(ToCivil(*value));
  if (day != cached_day_) {
    cached_date_ = Format("%x", tm, locale_.get());
    cached_day_ = day;
  }
  if (value->seconds == day * kSecondsPerDay) return cached_date_;
  std::string text;
  text.reserve(cached_date_.size() + 16);
  text += cached_date_;
  text += ' ';
  AppendTime(text, tm);
  return text;
}

std::optional<DateTime> RegionalDateFormat::Read(const std::string& text) const {
  // Text writes the date alone at midnight, so both shapes are tried; a reading counts only
  // when writing it again gives the very same text.
  for (const char* pattern : {"%x %X", "%x"}) {
    std::tm tm{};
    const char* end = strptime_l(text.c_str(), pattern, &tm, locale_.get());
    if (end == nullptr || *end != '\0') continue;
    const DateTime value =
        FromCivil({tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
    if (Text(value) == text) return value;
  }
  return std::nullopt;
}

std::string DateText(std::optional<DateTime> value, const RegionalDateFormat& format) {
  return format.Text(value);
}

}  // namespace core
