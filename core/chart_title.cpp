#include "core/chart_title.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/chart_points.hpp"
#include "core/reception_time.hpp"

namespace core {

namespace {

std::string_view Whose(SatelliteFilter filter) {
  switch (filter) {
    case SatelliteFilter::kPeliko5:
      return SatelliteText(Satellite::kPeliko5);
    case SatelliteFilter::kOrvanix:
      return SatelliteText(Satellite::kOrvanix);
    case SatelliteFilter::kBoth:
      break;
  }
  return "PELIKO-5 and ORVANIX";
}

}  // namespace

std::string SavedChartTitle(const ChartDescription& chart, std::string_view caption) {
  std::string title(caption);
  title += " - ";
  title += Whose(chart.filter);
  if (chart.row_count <= 0) return title + " - no records";
  double first = std::numeric_limits<double>::infinity();
  double last = -first;
  const auto rows = std::min(chart.row_seconds.size(), static_cast<std::size_t>(chart.row_count));
  for (std::size_t row = 0; row < rows; ++row) {
    const double seconds = chart.row_seconds[row];
    if (!std::isfinite(seconds)) continue;
    first = std::min(first, seconds);
    last = std::max(last, seconds);
  }
  title += " - ";
  if (first <= last) {
    title += UtcText(first);
    if (last > first) title += " to " + UtcText(last);
  } else {
    title += "records " + std::to_string(chart.RecordOfRow(0)) + " to " +
             std::to_string(chart.RecordOfRow(chart.row_count - 1));
  }
  return title;
}

}  // namespace core
