#include "ui/bar_decimation.hpp"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A bucket's bars: its largest value when it is not negative, its smallest when it is, so a
// bucket holding both signs shows a bar on either side of zero.
void AddBucketBars(BarSeries& bars, double key, double high, double low) {
  if (high >= 0) {
    bars.keys.push_back(key);
    bars.values.push_back(high);
  }
  if (low < 0) {
    bars.keys.push_back(key);
    bars.values.push_back(low);
  }
}

// The span of time a key falls into, 0..buckets-1.
std::size_t BucketOf(double key, double lo, double hi, int buckets) {
  const double at = (key - lo) / std::max(hi - lo, 1e-9) * buckets;
  return static_cast<std::size_t>(std::clamp(at, 0.0, buckets - 1.0));
}

// The end of the points from `begin` on that fall into `bucket`, the span of `begin`.
std::size_t SpanEnd(const std::vector<double>& keys, std::size_t begin, std::size_t last,
                    std::size_t bucket, double lo, double hi, int buckets) {
  // Keys ascend, so the spans they fall into do too: the end is found by halving.
  const auto end =
      std::partition_point(keys.begin() + static_cast<std::ptrdiff_t>(begin + 1),
                           keys.begin() + static_cast<std::ptrdiff_t>(last),
                           [&](double key) { return BucketOf(key, lo, hi, buckets) == bucket; });
  return static_cast<std::size_t>(end - keys.begin());
}

}  // namespace

BarSeries DecimateBars(const core::SeriesReader& series, int first_row, int last_row, double lo,
                       double hi, int buckets) {
  BarSeries bars;
  const int rows = std::max(0, last_row - first_row);
  if (rows <= std::max(buckets, 1)) {
    bars.keys.reserve(static_cast<std::size_t>(rows));
    bars.values.reserve(static_cast<std::size_t>(rows));
    for (int row = first_row; row < last_row; ++row) {
      bars.keys.push_back(row + 1.0);
      bars.values.push_back(series.At(row));
    }
    return bars;
  }
  const double size = (hi - lo) / buckets;
  bars.width = size;
  bars.tiled = true;
  bars.keys.reserve(static_cast<std::size_t>(buckets) * 2);
  bars.values.reserve(static_cast<std::size_t>(buckets) * 2);
  // The first row whose key (row + 1) is not below `key`.
  const auto row_from = [&](double key) {
    return static_cast<int>(std::clamp(std::ceil(key) - 1, static_cast<double>(first_row),
                                       static_cast<double>(last_row)));
  };
  for (int j = 0; j < buckets; ++j) {
    const int begin = row_from(lo + j * size);
    const int end = row_from(lo + (j + 1) * size);
    if (begin >= end) continue;
    const core::SeriesExtremes extremes = series.Over(begin, end);
    AddBucketBars(bars, lo + (j + 0.5) * size, extremes.high, extremes.low);
  }
  return bars;
}

LineSeries DecimateLine(const core::SeriesReader& series, int first_row, int last_row,
                        int buckets) {
  LineSeries line;
  const int rows = std::max(0, last_row - first_row);
  auto keep = [&](int row) {
    line.keys.push_back(row + 1.0);
    line.values.push_back(series.At(row));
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
    const core::SeriesExtremes extremes = series.Over(begin, end);
    // Points in row order, each row once.
    int points[4] = {begin, std::min(extremes.low_at, extremes.high_at),
                     std::max(extremes.low_at, extremes.high_at), end - 1};
    int previous = -1;
    for (const int row : points) {
      if (row == previous) continue;
      keep(row);
      previous = row;
    }
  }
  return line;
}

LineSeries DecimateTimeLine(const std::vector<double>& keys, const core::SeriesReader& values,
                            std::size_t first, std::size_t last, double lo, double hi, int buckets,
                            double gap) {
  LineSeries line;
  buckets = std::max(buckets, 1);
  last = std::min(last, keys.size());
  auto keep = [&](std::size_t i) {
    if (!line.keys.empty() && keys[i] - line.keys.back() > gap) {
      line.keys.push_back((line.keys.back() + keys[i]) / 2);
      line.values.push_back(std::nan(""));
    }
    line.keys.push_back(keys[i]);
    line.values.push_back(values.At(static_cast<int>(i)));
  };
  if (last <= first) return line;
  if (last - first <= 4 * static_cast<std::size_t>(buckets)) {
    for (std::size_t i = first; i < last; ++i) keep(i);
    return line;
  }
  for (std::size_t begin = first; begin < last;) {
    const std::size_t bucket = BucketOf(keys[begin], lo, hi, buckets);
    const std::size_t end = SpanEnd(keys, begin, last, bucket, lo, hi, buckets);
    const core::SeriesExtremes extremes =
        values.Over(static_cast<int>(begin), static_cast<int>(end));
    const auto lowest = static_cast<std::size_t>(extremes.low_at);
    const auto highest = static_cast<std::size_t>(extremes.high_at);
    const std::size_t points[4] = {begin, std::min(lowest, highest), std::max(lowest, highest),
                                   end - 1};
    std::size_t previous = last;
    for (const std::size_t i : points) {
      if (i == previous) continue;
      keep(i);
      previous = i;
    }
    begin = end;
  }
  return line;
}

BarSeries DecimateTimeBars(const std::vector<double>& keys, const core::SeriesReader& values,
                           std::size_t first, std::size_t last, double lo, double hi, int buckets) {
  BarSeries bars;
  buckets = std::max(buckets, 1);
  last = std::min(last, keys.size());
  const double span = std::max(hi - lo, 1e-9) / buckets;
  bars.width = span;
  // Bars a pixel wide at their points' own times, drawn side by side, leave a column open
  // wherever the spans' widths add up to another pixel: a continuous capture looked broken.
  bars.tiled = last > first && last - first > static_cast<std::size_t>(buckets);
  for (std::size_t begin = first; begin < last;) {
    const std::size_t bucket = BucketOf(keys[begin], lo, hi, buckets);
    const std::size_t end = SpanEnd(keys, begin, last, bucket, lo, hi, buckets);
    const core::SeriesExtremes extremes =
        values.Over(static_cast<int>(begin), static_cast<int>(end));
    const double centre = lo + (static_cast<double>(bucket) + 0.5) * span;
    const double key = end - begin == 1 && !bars.tiled ? keys[begin] : centre;
    AddBucketBars(bars, key, extremes.high, extremes.low);
    begin = end;
  }
  return bars;
}

}  // namespace ui
