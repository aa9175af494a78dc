#pragma once
// SeriesReader: one series of a chart as the drawing reads it, position by position, with the
// smallest and largest value over any run of positions. The positions are the chart's rows, or
// the points of one track of the time axis (chart_points.hpp).
//
// Over a long run the extremes come from the blocks of 256 positions that lie wholly inside it
// (row_extremes.hpp) and only the part blocks at its two ends are read value by value, so the
// cost is that of the run's length over 256, not of its length. The answer is the one a read of
// every value gives, down to which position holds an extreme: the first of those that hold it.
//   values 5 1 7 1 7 over [0, 5)  =>  low 1 at 1, high 7 at 2
//
// A description built by hand has no blocks: its values are read one by one.

#include <vector>

#include "core/chart_description.hpp"

namespace core {

struct ChartTrack;

struct SeriesExtremes {
  double low = 0;
  double high = 0;
  int low_at = 0;  // the first position holding `low`
  int high_at = 0;
};

class SeriesReader final {
 public:
  // Series `series` of the chart's rows.
  SeriesReader(const ChartDescription& chart, int series);
  // Series `series` along a track: position i is the track's i-th point.
  SeriesReader(const ChartDescription& chart, const ChartTrack& track, int series);

  double At(int position) const {
    return chart_.Value(rows_ != nullptr ? (*rows_)[static_cast<std::size_t>(position)] : position,
                        series_);
  }
  // Over positions [first, last), first < last.
  SeriesExtremes Over(int first, int last) const;

 private:
  SeriesExtremes Scan(int first, int last) const;
  // The first position of block `block` that holds `value`.
  int FindInBlock(int block, double value) const;

  const ChartDescription& chart_;
  const std::vector<int>* rows_ = nullptr;  // the track's rows; none: the chart's rows
  const RowExtremes* blocks_ = nullptr;     // none when the values are read one by one
  int series_ = 0;
  int channel_ = -1;
};

}  // namespace core
