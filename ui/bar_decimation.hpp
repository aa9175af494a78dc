#pragma once
// Bars for more rows than the chart has room for. A 705-pixel chart cannot show 100,000 bars,
// so the rows in view are cut into as many equal buckets as there are columns to draw, and each
// bucket becomes at most two bars: one up to the largest value when that is not negative, one
// down to the smallest value when that is negative. Together they reach exactly as far as the
// rows of the bucket would, so no peak is lost.
//   rows (keys 1..8) 1 5 2 -3 | 4 4 0 1, two buckets => keys 2.5: 5 and -3, 6.5: 4; width 4

#include <vector>

namespace ui {

struct BarSeries {
  std::vector<double> keys;  // row numbers (1-based) or bucket centres, ascending
  std::vector<double> values;
  double width = 1.0;  // of one bucket, in rows
};

// Series `series` of a row-major table of `series_count` columns, rows [first_row, last_row)
// (0-based), in `buckets` buckets; when the rows fit, one bar per row with width 1.
BarSeries DecimateBars(const std::vector<double>& data, int series_count, int series, int first_row,
                       int last_row, int buckets);

}  // namespace ui
