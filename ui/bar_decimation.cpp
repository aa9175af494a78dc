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

LineSeries DecimateLine(const std::vector<double>& data, int series_count, int series,
                        int first_row, int last_row, int buckets) {
  LineSeries line;
  const int rows = std::max(0, last_row - first_row);
  const auto stride = static_cast<std::size_t>(series_count);
  const double* column = data.data() + series;
  auto value = [&](int row) { return column[static_cast<std::size_t>(row) * stride]; };
  auto keep = [&](int row) {
    line.keys.push_back(row + 1.0);
    line.values.push_back(value(row));
  };
  buckets = std::max(buckets, 1);
  if (rows <= 4 * buckets) {
    line.keys.reserve(static_cast<std::size_t>(rows));
    line.values.reserve(static_cast<std::size_t>(rows));
    for (int row = first_row; row < last_row; ++row) keep(row);
    return line;
  }
  const double size = static_cast<double>(rows) / buckets;
  line.keys.reserve(static_cast<std::size_t>(buckets) * 4);
  line.values.reserve(static_cast<std::size_t>(buckets) * 4);
  for (int j = 0; j < buckets; ++j) {
    const int begin = first_row + static_cast<int>(std::floor(j * size));
    const int end =
        j + 1 == buckets ? last_row : first_row + static_cast<int>(std::floor((j + 1) * size));
    if (begin >= end) continue;
    int lowest = begin;
    int highest = begin;
    double low = value(begin);
    double high = low;
    for (int row = begin + 1; row < end; ++row) {
      const double v = value(row);
      if (v < low) {
        low = v;
        lowest = row;
      }
      if (v > high) {
        high = v;
        highest = row;
      }
    }
    // Points in row order, each row once.
    int points[4] = {begin, std::min(lowest, highest), std::max(lowest, highest), end - 1};
    int previous = -1;
    for (const int row : points) {
      if (row == previous) continue;
      keep(row);
      previous = row;
    }
  }
  return line;
}

}  // namespace ui
