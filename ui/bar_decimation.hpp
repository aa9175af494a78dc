#pragma once
// Bars and lines for more rows than the chart has room for.
//
// Bars: a 705-pixel chart cannot show 100,000 bars,
// so the keys in view are cut into as many equal buckets as there are columns to draw, and each
// bucket becomes at most two bars: one up to the largest value when that is not negative, one
// down to the smallest value when that is negative. Together they reach exactly as far as the
// rows of the bucket would, so no peak is lost. The bars tile their buckets; the window gives
// each bucket whole pixels from the plot's left edge on, since bars with edges inside pixels
// are each rounded to pixels on their own, which left a column empty here and there.
//   rows (keys 1..8) 1 5 2 -3 | 4 4 0 1, keys 0.5..8.5 in two buckets
//     => keys 2.5: 5 and -3, 6.5: 4; width 4
//
// Lines: the rows in view are cut into buckets the same way, and each bucket keeps only its
// first row, its lowest, its highest and its last row, as points of their own rows in row order.
// Within one pixel column the line then still spans from the lowest to the highest value, and it
// enters and leaves the column where the full line does, so the drawn shape is the same; the cost
// of drawing no longer grows with the rows. Up to four rows a bucket every row is kept.
//   rows (keys 1..8) 1 5 2 -3 4 | 4 0 1 6 2, two buckets
//     => keys 1 2 4 5 | 6 7 9 10, values 1 5 -3 4 | 4 0 6 2

#include <cstddef>
#include <vector>

#include "core/series_reader.hpp"

namespace ui {

struct BarSeries {
  std::vector<double> keys;  // row numbers (1-based) or bucket centres, ascending
  std::vector<double> values;
  double width = 1.0;  // of one bucket, in rows (in seconds over time)
  // The bars stand at their buckets' centres, one bucket wide, so that a stretch of buckets that
  // all hold rows (points) is drawn without a gap; else one bar stands for one row (point).
  bool tiled = false;
};

// A series' rows [first_row, last_row) (0-based): when they fit into `buckets`, one bar per row
// with width 1; else the rows whose keys (row + 1) lie in `lo`..`hi`, in `buckets` equal
// buckets. The extremes of a bucket come from the reader, which reads whole blocks of rows at
// once (core/series_reader.hpp).
BarSeries DecimateBars(const core::SeriesReader& series, int first_row, int last_row, double lo,
                       double hi, int buckets);

struct LineSeries {
  std::vector<double> keys;  // row numbers (1-based), ascending
  std::vector<double> values;
};

// A series' rows [first_row, last_row), as at most four points a bucket.
LineSeries DecimateLine(const core::SeriesReader& series, int first_row, int last_row, int buckets);

// The same over time: a track's points with ascending keys (reception times) and their values,
// the points [first, last) in view, cut into `buckets` equal spans of time between `lo` and
// `hi`; the points of a span are found by halving, not one by one. A line
// leaves a step longer than `gap` open (a NaN point between), so the pause between two passes
// shows as a gap instead of a straight line across it.
//   keys 0 10 20 900 910, gap 600 => keys 0 10 20 460 900 910, value at 460 NaN
// Bars: one per span that holds points, up to the largest (and down to the smallest when that
// is negative). With more points in view than spans the bars tile their spans (`tiled`): each
// at its span's centre. With fewer, each bar stands at its point's own time, or at the span's
// centre when the span holds several.
//   keys 0 1 2 3 4 5 | 10, spans of 2 over 0..12 => tiled, keys 1 3 5 11
LineSeries DecimateTimeLine(const std::vector<double>& keys, const core::SeriesReader& values,
                            std::size_t first, std::size_t last, double lo, double hi, int buckets,
                            double gap);
BarSeries DecimateTimeBars(const std::vector<double>& keys, const core::SeriesReader& values,
                           std::size_t first, std::size_t last, double lo, double hi, int buckets);

}  // namespace ui
