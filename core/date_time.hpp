#pragma once
// Date-times and their regional text form.
//   UnixToDate(0)                       => 1970-01-01 00:00:00
//   DateText(1970-01-01 00:00:00)       => "01/01/70"            (C locale: date alone at midnight)
//   DateText(2022-07-20 10:11:12)       => "07/20/22 10:11:12"   (C locale: "%x %X")
// The date and time forms come from LC_TIME of the process's environment, as the user set it.

#include <locale.h>
#include <clocale>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace core {

// A calendar date with a time of day, to the second, without a time zone.
struct DateTime {
  std::int64_t seconds = 0;  // since 1970-01-01 00:00:00
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct CivilTime {
  int year, month, day, hour, minute, second;
};

CivilTime ToCivil(DateTime value);
DateTime FromCivil(const CivilTime& civil);

// 1970-01-01 00:00:00 plus `seconds`; nullopt when the result leaves the years 100 to 9999,
// the range of the classic date type whose limits the system keeps.
std::optional<DateTime> UnixToDate(double seconds);

// The regional short date and long time forms of one LC_TIME locale. Formatting is the cost
// of every decoded beacon, so the date text of the last day seen is kept.
class RegionalDateFormat final {
 public:
  // "" takes LC_TIME (or LC_ALL, LANG) from the environment; an unknown name falls back to "C".
  explicit RegionalDateFormat(const std::string& locale_name = "");

  std::string Text(std::optional<DateTime> value) const;

  // The date-time whose Text is `text`, read back with the same forms; nullopt for a text that
  // Text never gives. A two-digit year reads as 1969 to 2068, the POSIX rule for "%y".
  //   "07/20/22 10:11:12" (C locale) => 2022-07-20 10:11:12;   "07/20/22" => 2022-07-20 00:00:00
  std::optional<DateTime> Read(const std::string& text) const;

 private:
  void AppendTime(std::string& out, const std::tm& tm) const;

  std::shared_ptr<std::remove_pointer_t<locale_t>> locale_;
  // The locale's time form as simple steps, when it is made only of hours, minutes, seconds,
  // the AM/PM marker and literal text (true of the usual locales); empty means strftime is used.
  std::string time_steps_;
  std::string am_;
  std::string pm_;
  mutable std::int64_t cached_day_ = INT64_MIN;
  mutable std::string cached_date_;
};

// Short date, a blank and long time; the date alone at 00:00:00; "" for no value.
std::string DateText(std::optional<DateTime> value, const RegionalDateFormat& format);

}  // namespace core
