#include "ui/bar_decimation.hpp"

#include <algorithm>
#include <cmath>

namespace ui {

BarSeries DecimateBars(const std::vector<double>& data, int series_count, int series, int first_row,
                       int last_row, int buckets) {
  BarSeries bars;
  const int rows = std::max(0, last_row - first_row);
  auto value = [&](int row) {
    return data[static_cast<std::size_t>(row) * static_cast<std::size_t>(series_count) +
                static_cast<std::size_t>(series)];
  };
  if (rows <= std::max(buckets, 1)) {
    bars.keys.reserve(static_cast<std::size_t>(rows));
    bars.values.reserve(static_cast<std::size_t>(rows));
    for (int row = first_row; row < last_row; ++row) {
      bars.keys.push_back(row + 1.0);
      bars.values.push_back(value(row));
    }
    return bars;
  }
  const double size = static_cast<double>(rows) / buckets;
  bars.width = size;
  bars.keys.reserve(static_cast<std::size_t>(buckets) * 2);
  bars.values.reserve(static_cast<std::size_t>(buckets) * 2);
  for (int j = 0; j < buckets; ++j) {
    const int begin = first_row + static_cast<int>(std::floor(j * size));
    const int end =
        j + 1 == buckets ? last_row : first_row + static_cast<int>(std::floor((j + 1) * size));
    if (begin >= end) continue;
    double high = value(begin);
    double low = high;
    for (int row = begin + 1; row < end; ++row) {
      const double v = value(row);
      high = std::max(high, v);
      low = std::min(low, v);
    }
    // Keys of rows are row + 1, so the bucket's rows span first_row + 0.5 + [j, j + 1) * size.
    const double centre = first_row + 0.5 + (j + 0.5) * size;
    if (high >= 0) {
      bars.keys.push_back(centre);
      bars.values.push_back(high);
    }
    if (low < 0) {
      bars.keys.push_back(centre);
      bars.values.push_back(low);
    }
  }
  return bars;
}

}  // namespace ui
