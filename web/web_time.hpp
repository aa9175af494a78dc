#pragma once
// The times of the web view: every time it writes is ISO 8601 UTC with milliseconds, and a time
// it is given (a series' from and to) is that form or a count of milliseconds since 1970 UTC.
//   IsoTime(1658311872005)                  => "2022-07-20T10:11:12.005Z"
//   ReadTimeParameter("2022-07-20T10:11:12Z")     => 1658311872000
//   ReadTimeParameter("2022-07-20 10:11:12.005")  => 1658311872005 (a space for the T, no Z)
//   ReadTimeParameter("1658311872005")            => 1658311872005
//   ReadTimeParameter("2022-02-30T10:00:00Z"), "yesterday", "" => nullopt

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.hpp"

namespace web {

// Milliseconds since 1970 UTC as ISO 8601; counts outside the years 1970 to 9999 are clamped
// to them.
std::string IsoTime(std::int64_t unix_ms);

std::optional<std::int64_t> ReadTimeParameter(std::string_view text);

// A record's reception time in milliseconds since 1970 UTC, the moment its JSON Lines "time"
// names (exports::JsonReceptionMoment); nullopt where that is null. The live client's and the
// captures' stamps ("2022-07-20 10:11:12.005", with " UTC" or without) are read directly: a
// million of them are read when a window that holds them is first asked for a series.
std::optional<std::int64_t> ReceptionMs(std::string_view rx_time,
                                        const core::RegionalDateFormat& format);

}  // namespace web
