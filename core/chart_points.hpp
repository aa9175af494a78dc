#pragma once
// The chart's points as the operator sees them: which record lies where, and which point is
// nearest to the mouse pointer.
//
// A track is one line of points ordered along the chart's key axis: on the row axis the rows
// 1..n; on the time axis the rows with a reception time, by time, one track per satellite when
// the rows hold more than one (the chart gives each its own series). Every series of the chart
// (one channel, or the three of a group) is drawn along every track.
//   rows (record, seconds, satellite): (1, 30, P) (2, 10, O) (3, 20, P), time axis
//     => track PELIKO-5 keys 20 30 rows 2 0;  track ORVANIX keys 10 rows 1
//
// Looking up the nearest point is a binary search per track: O(log n), whatever the records.

#include <optional>
#include <string>
#include <vector>

#include "core/chart_description.hpp"
#include "core/satellite.hpp"

namespace core {

struct ChartTrack {
  std::optional<Satellite> satellite;  // none: all satellites of the rows
  std::vector<double> keys;            // ascending
  std::vector<int> rows;               // 0-based rows of the description, in key order
  // Of every channel over blocks of the track's points, on the time axis of a description whose
  // values are read from records (series_reader.hpp); empty otherwise.
  RowExtremes extremes;
};

// On the time axis a track's keys are reception times; when no row has one (a capture without
// timestamp frames), they are record numbers, so such records still have their places.
std::vector<ChartTrack> BuildTracks(const ChartDescription& chart);

// Whether any row has a reception time.
bool AnyRowTimed(const ChartDescription& chart);

// The label of `row` (0-based) on the row axis: its time of day, with its UTC date above it when
// `with_date`, or its record number when it has no reception time.
//   "10:11:12";   "2022-07-20\n10:11:12";   "#17"
std::string RowTickLabel(const ChartDescription& chart, int row, bool with_date);

// A pause longer than this between two beacons of a track separates two passes: a pass of a low
// orbit lasts about a quarter of an hour and its beacons come every few seconds, while the next
// pass is more than an hour away. A line over time leaves such a pause open.
inline constexpr double kPassGapSeconds = 10 * 60;

// Whether the points of the time axis lie on more than one UTC day: the labels then carry dates.
bool SpansDayChange(const std::vector<ChartTrack>& tracks);

struct ChartPoint {
  int track = 0;
  int series = 0;  // the description's series (column)
  int row = 0;     // 0-based row of the description
  double key = 0;
  double value = 0;
};

// The point nearest to (key, value), distances measured in pixels: `key_pixels` and
// `value_pixels` are the pixels of one unit of each axis. Among the points next to `key` on
// each track, the one whose series value is nearest wins; none when the chart has no point.
// The row axis needs no tracks: its keys are the rows 1..n, and `tracks` is not read.
std::optional<ChartPoint> NearestPoint(const ChartDescription& chart,
                                       const std::vector<ChartTrack>& tracks, double key,
                                       double value, double key_pixels, double value_pixels);

// What the pointer's read-out says about a point: record, reception time, satellite, series and
// value.   "#12  2022-07-20 10:11:12.345 UTC  PELIKO-5  Battery Volt: 4000"
std::string PointReadout(const ChartDescription& chart, const ChartPoint& point);

}  // namespace core
