#pragma once
// The parameters of /api/series, checked: which satellite, which channel (by its caption, as
// /api/channels names it), the span and the most points. A bad parameter gives the reason the
// answer's 400 says.
//   satellite=ORVANIX&channel=Battery%20Volt            => the last 24 h up to now, 1000 points
//   ...&from=2022-07-20T10:00:00Z&to=1658318400000&points=50
//   satellite=X                                          => "unknown satellite: X"
//   from after to                                        => "from is after to"
//   points=0                                             => "points must be a whole number from
//                                                            1 to 10000"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/satellite.hpp"
#include "web/series_steps.hpp"
#include "web/web_request.hpp"

namespace web {

inline constexpr int kMaxSeriesPoints = 10000;
inline constexpr int kDefaultSeriesPoints = 1000;
inline constexpr std::int64_t kDefaultSeriesSpanMs = 24LL * 3600 * 1000;

struct SeriesQuery {
  core::Satellite satellite = core::Satellite::kPeliko5;
  int channel = 0;
  SeriesSpan span;
};

// The query, or the reason it is refused.
std::variant<SeriesQuery, std::string> ReadSeriesQuery(const WebRequest& request,
                                                       std::int64_t now_ms);

// The value of the first query parameter `name`; nullptr when there is none.
const std::string* QueryValue(const WebRequest& request, std::string_view name);

// A whole number from `low` to `high`, or nullopt.
std::optional<int> ReadCount(std::string_view text, int low, int high);

}  // namespace web
