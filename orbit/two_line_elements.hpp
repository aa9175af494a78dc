#pragma once
// Two-line element sets: the mean orbit of a satellite at an epoch, as NORAD publishes it, with
// an optional name line before the two lines. A file may hold many sets.
//   PELIKO-5
//   1 99901U 26001A   26349.50000000  .00001200  00000-0  61234-4 0  9991
//   2 99901  97.5000 100.0000 0012000  90.0000 270.0000 15.00000000 10005
//     => {name "PELIKO-5", norad_id 99901, epoch 2026 day 349.5, inclination 97.5 deg, ...}
// Every line carries a modulo-10 checksum in its last column (digits count their value, a minus
// sign counts one); a set whose lines fail it or whose fields leave their ranges is not used
// and is reported with its line number.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/satellite.hpp"

namespace orbit {

struct OrbitalElements {
  std::string name;  // the name line without a leading "0 ", "" when the set had none
  int norad_id = 0;
  char classification = 'U';
  std::string designator;       // international designator, "" when blank
  int epoch_year = 2000;        // four digits: 57 to 99 are 1957 to 1999, 00 to 56 are 2000 to 2056
  double epoch_day = 1;         // day of the year, 1.0 at January 1, 0h UTC
  double mean_motion_dot = 0;   // first derivative / 2, revolutions a day squared
  double mean_motion_ddot = 0;  // second derivative / 6, revolutions a day cubed
  double bstar = 0;             // drag term, per earth radius
  double inclination_deg = 0;
  double raan_deg = 0;
  double eccentricity = 0;
  double arg_perigee_deg = 0;
  double mean_anomaly_deg = 0;
  double mean_motion_rev_day = 0;
  int revolution = 0;

  // The epoch as seconds since 1970-01-01 00:00:00 UTC.
  double EpochUnixSeconds() const;
};

// Whether the checksum column is checked; hand-made sets of the propagator's verification file
// carry wrong sums on purpose.
enum class ChecksumRule : bool { kCheck, kIgnore };

struct ElementLinesResult {
  std::optional<OrbitalElements> elements;
  int bad_line = 0;  // 1 or 2 when a line is refused
  std::string reason;
};

// One set from its two lines (trailing blanks allowed, columns 1 to 69 read).
ElementLinesResult ParseElementLines(std::string_view line1, std::string_view line2,
                                     ChecksumRule rule = ChecksumRule::kCheck);

// A line the reader did not use, by its number in the file (from 1).
struct ElementNotice {
  int line = 0;
  std::string reason;
};

struct ElementFile {
  std::vector<OrbitalElements> sets;
  std::vector<ElementNotice> notices;
  std::string failure;  // the file could not be read: why ("" when read)
};

ElementFile ReadElementText(std::string_view text);
ElementFile ReadElementFile(const std::string& path);

// "line 7: checksum is 4, the line says 5"
std::string NoticeText(const ElementNotice& notice);

// Which of our satellites a set describes: by NORAD ID when the station's setting gives one
// (0 = not set), else by the name line ("PELIKO-5", "PELIKO 5", "ORVANIX", any case).
core::Satellite MatchSatellite(const OrbitalElements& elements, int norad_peliko5,
                               int norad_orvanix);

// Elements this old at the time they are used give positions off by kilometres.
constexpr double kElementAgeLimitDays = 14;

// "elements of PELIKO-5 (NORAD 99901) are 15.5 days old at 2026-12-31T00:00:00Z" when the
// epoch is more than kElementAgeLimitDays from `unix_seconds`, else nullopt.
std::optional<std::string> ElementAgeWarning(const OrbitalElements& elements,
                                             std::string_view satellite_name, double unix_seconds);

}  // namespace orbit
