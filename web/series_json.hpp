#pragma once
// The answer of /api/series: the query as it was understood, the records the span held and the
// points (series_steps.hpp), each [t_ms, low, high].
//   {"satellite": "PELIKO-5", "channel": "OBDH Temperature", "unit": "C", "from_ms": 0,
//    "to_ms": 86400000, "step_ms": 86400, "records": 8640, "points": [[0, 21, 23], ...]}

#include <cstddef>
#include <string>
#include <vector>

#include "web/series_query.hpp"

namespace web {

std::string SeriesJson(const SeriesQuery& query, std::size_t records,
                       const std::vector<SeriesPoint>& points);

}  // namespace web
