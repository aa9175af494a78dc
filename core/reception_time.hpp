#pragma once
// A record's reception time as a point in time: seconds since 1970-01-01 00:00:00 UTC, with the
// fraction, read from the RxTime text in any of the forms the sources write.
//   "2022-07-20 10:11:12.345"      (live client)          => 1658311872.345
//   "2022-07-20 10:11:12.345 UTC"  (text timestamp frame) => 1658311872.345
//   "2022-07-20 10:11:12"          (SatNOGS export line)  => 1658311872
//   "2022-07-20T10:11:12.345Z"     (ISO 8601)             => 1658311872.345
//   "07/20/22 10:11:12.005 UTC"    (numeric timestamp frame, regional form of the "C" locale)
//                                                         => 1658311872.005
//   "", "garbage"                                         => nullopt
// Every form is UTC: the sources never write local time.

#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.hpp"

namespace core {

std::optional<double> ReceptionSeconds(std::string_view rx_time, const RegionalDateFormat& format);

// "yyyy-MM-dd HH:mm:ss" and its variants alone (no regional form): the quick path the chart
// takes for every record, and what the operator types into "Go to".
std::optional<double> IsoSeconds(std::string_view text);

// A reception time as "yyyy-MM-dd HH:mm:ss.fff UTC", the one form the window shows.
std::string UtcText(double seconds);

// The RxTime text of a record in the window's one form, whatever form its source wrote; a text
// that reads as no time is shown as it stands.
//   "2022-07-20 10:11:12" => "2022-07-20 10:11:12.000 UTC";   "garbage" => "garbage"
std::string ReceptionText(std::string_view rx_time, const RegionalDateFormat& format);

}  // namespace core
