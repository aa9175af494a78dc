#include "core/reception_time.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace core {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `count` digits at `at` as a number; -1 when they are not all digits.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// ".fff" (any number of digits) at `at`: the fraction and where it ends.
double Fraction(std::string_view text, std::size_t& at) {
  if (at >= text.size() || text[at] != '.') return 0;
  double fraction = 0;
  double scale = 0.1;
  for (++at; at < text.size() && IsDigit(text[at]); ++at, scale /= 10) {
    fraction += (text[at] - '0') * scale;
  }
  return fraction;
}

// What may follow a time: nothing, "Z", or blanks and "UTC".
bool UtcSuffix(std::string_view rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return rest.empty() || rest == "Z" || rest == "UTC";
}

}  // namespace

std::optional<double> IsoSeconds(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const int year = Digits(text, 0, 4);
  const int month = Digits(text, 5, 2);
  const int day = Digits(text, 8, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || text[4] != '-' ||
      text[7] != '-') {
    return std::nullopt;
  }
  CivilTime civil{year, month, day, 0, 0, 0};
  std::size_t at = 10;
  double fraction = 0;
  if (at < text.size() && (text[at] == ' ' || text[at] == 'T') && at + 1 < text.size() &&
      IsDigit(text[at + 1])) {
    civil.hour = Digits(text, at + 1, 2);
    civil.minute = at + 3 < text.size() && text[at + 3] == ':' ? Digits(text, at + 4, 2) : -1;
    if (civil.hour < 0 || civil.hour > 23 || civil.minute < 0 || civil.minute > 59) {
      return std::nullopt;
    }
    at += 6;
    if (at < text.size() && text[at] == ':') {  // the seconds may be left out
      civil.second = Digits(text, at + 1, 2);
      if (civil.second < 0 || civil.second > 60) return std::nullopt;
      at += 3;
      fraction = Fraction(text, at);
    }
  }
  if (!UtcSuffix(text.substr(at))) return std::nullopt;
  return static_cast<double>(FromCivil(civil).seconds) + fraction;
}

std::optional<double> ReceptionSeconds(std::string_view rx_time, const RegionalDateFormat& format) {
  if (const std::optional<double> iso = IsoSeconds(rx_time)) return iso;
  // The regional form of a numeric timestamp frame: DateText, ".fff", " UTC". The fraction's
  // "." is the last one, whatever separators the locale's date uses.
  const std::size_t dot = rx_time.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::optional<DateTime> date = format.Read(std::string(rx_time.substr(0, dot)));
  if (!date) return std::nullopt;
  std::size_t at = dot;
  const double fraction = Fraction(rx_time, at);
  if (!UtcSuffix(rx_time.substr(at))) return std::nullopt;
  return static_cast<double>(date->seconds) + fraction;
}

std::string UtcText(double seconds) {
  const double whole = std::floor(seconds);
  int millis = static_cast<int>(std::lround((seconds - whole) * 1000));
  auto second = static_cast<std::int64_t>(whole);
  if (millis == 1000) {
    millis = 0;
    ++second;
  }
  const CivilTime c = ToCivil(DateTime{second});
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d UTC", c.year, c.month, c.day,
                c.hour, c.minute, c.second, millis);
  return text;
}

std::string ReceptionText(std::string_view rx_time, const RegionalDateFormat& format) {
  const std::optional<double> seconds = ReceptionSeconds(rx_time, format);
  return seconds ? UtcText(*seconds) : std::string(rx_time);
}

}  // namespace core
