#include "ui/bar_decimation.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace {

// A description holding `data` by hand: row-major, `series` values a row.
core::ChartDescription Table(const std::vector<double>& data, int series = 1) {
  core::ChartDescription chart;
  chart.series_count = series;
  chart.row_count = static_cast<int>(data.size()) / series;
  chart.data = data;
  return chart;
}

struct DecimationCase {
  const char* name;
  std::vector<double> values;  // one series
  int first, last, buckets;
  std::vector<double> keys;
  std::vector<double> bars;
  double width;
  std::optional<double> lo = std::nullopt, hi = std::nullopt;  // the keys cut into buckets
  friend void PrintTo(const DecimationCase& c, std::ostream* out) { *out << c.name; }
};

class BarDecimation : public testing::TestWithParam<DecimationCase> {};

TEST_P(BarDecimation, KeepsTheExtremesOfEveryBucket) {
  const DecimationCase& c = GetParam();
  const core::ChartDescription chart = Table(c.values);
  // The keys of the rows [first, last), unless the case has its own.
  const double lo = c.lo.value_or(c.first + 0.5);
  const double hi = c.hi.value_or(c.last + 0.5);
  const ui::BarSeries series =
      ui::DecimateBars(core::SeriesReader(chart, 0), c.first, c.last, lo, hi, c.buckets);
  EXPECT_EQ(series.keys, c.keys);
  EXPECT_EQ(series.values, c.bars);
  EXPECT_DOUBLE_EQ(series.width, c.width);
  EXPECT_EQ(series.tiled, c.last - c.first > c.buckets);  // else a bar per row
}

const DecimationCase kCases[] = {
    {"RowsThatFitGetOneBarEach", {3, -1, 2}, 0, 3, 5, {1, 2, 3}, {3, -1, 2}, 1},
    {"RangeInViewOnly", {3, -1, 2, 7}, 1, 3, 5, {2, 3}, {-1, 2}, 1},
    {"MixedSignsGiveBarsBothWays",
     {1, 5, 2, -3, 4, 4, 0, 1},
     0,
     8,
     2,
     {2.5, 2.5, 6.5},
     {5, -3, 4},
     4},
    {"AllNegativeGivesTheLowestOnly", {-1, -5, -2, -3}, 0, 4, 1, {2.5}, {-5}, 4},
    {"ZerosStayABarOfZero", {0, 0, 0, 0}, 0, 4, 2, {1.5, 3.5}, {0, 0}, 2},
    {"UnevenBucketsCoverEveryRow", {1, 2, 3, 4, 9}, 0, 5, 2, {1.75, 4.25}, {2, 9}, 2.5},
    // Buckets from the view's edge (key 2) on: the rows beyond it on either side are left out.
    {"BucketsOfTheKeysInView",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
     0,
     10,
     2,
     {4, 8},
     {5, 9},
     4,
     2.0,
     10.0},
};

INSTANTIATE_TEST_SUITE_P(Cases, BarDecimation, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BarDecimationTable, ReadsItsOwnSeriesOfARowMajorTable) {
  // Three series; series 1 (the middle column) holds 10, 20, 30, 40.
  const core::ChartDescription chart = Table({1, 10, 100, 2, 20, 200, 3, 30, 300, 4, 40, 400}, 3);
  const ui::BarSeries series = ui::DecimateBars(core::SeriesReader(chart, 1), 0, 4, 0.5, 4.5, 2);
  EXPECT_EQ(series.values, (std::vector<double>{20, 40}));
}

struct TimeBarCase {
  const char* name;
  std::vector<double> keys;  // reception times, one value each: the key itself
  double lo, hi;
  int buckets;
  std::vector<double> bar_keys;
  bool tiled;
  friend void PrintTo(const TimeBarCase& c, std::ostream* out) { *out << c.name; }
};

class TimeBarDecimation : public testing::TestWithParam<TimeBarCase> {};

TEST_P(TimeBarDecimation, TilesTheSpansWhenPointsOutnumberThem) {
  const TimeBarCase& c = GetParam();
  const core::ChartDescription chart = Table(c.keys);
  const ui::BarSeries bars = ui::DecimateTimeBars(c.keys, core::SeriesReader(chart, 0), 0,
                                                  c.keys.size(), c.lo, c.hi, c.buckets);
  EXPECT_EQ(bars.keys, c.bar_keys);
  EXPECT_EQ(bars.tiled, c.tiled);
  EXPECT_DOUBLE_EQ(bars.width, (c.hi - c.lo) / c.buckets);
}

const TimeBarCase kTimeBarCases[] = {
    // Seven points in six spans of 2 s: every bar at its span's centre, the empty spans open.
    {"DenseBarsTileTheirSpans", {0, 1, 2, 3, 4, 5, 10}, 0, 12, 6, {1, 3, 5, 11}, true},
    // A lone point of a dense series is no exception: it would stand off its neighbours.
    {"DenseLonePointAtItsSpansCentre", {0, 1, 2, 3, 4, 6, 7, 10}, 0, 12, 6, {1, 3, 5, 7, 11}, true},
    // Fewer points than spans: each at its own time, a shared span at its centre.
    {"SparseBarsAtTheirOwnTimes", {0.5, 5, 10.2, 10.8}, 0, 12, 6, {0.5, 5, 11}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, TimeBarDecimation, testing::ValuesIn(kTimeBarCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
  const char* name;
  std::vector<double> values;  // one series
  int first, last, buckets;
  std::vector<double> keys;
  std::vector<double> points;
  friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
};

class LineDecimation : public testing::TestWithParam<LineCase> {};

TEST_P(LineDecimation, KeepsFirstLowestHighestAndLastOfEveryBucket) {
  const LineCase& c = GetParam();
  const core::ChartDescription chart = Table(c.values);
  const ui::LineSeries line =
      ui::DecimateLine(core::SeriesReader(chart, 0), c.first, c.last, c.buckets);
  EXPECT_EQ(line.keys, c.keys);
  EXPECT_EQ(line.values, c.points);
}

const LineCase kLineCases[] = {
    {"UpToFourRowsABucketKeepsEveryRow",
     {3, -1, 2, 7, 5},
     0,
     5,
     2,
     {1, 2, 3, 4, 5},
     {3, -1, 2, 7, 5}},
    {"RangeInViewOnly", {3, -1, 2, 7}, 1, 3, 1, {2, 3}, {-1, 2}},
    {"ExtremesInRowOrder",
     {1, 5, 2, -3, 4, 4, 0, 1, 6, 2},
     0,
     10,
     2,
     {1, 2, 4, 5, 6, 7, 9, 10},
     {1, 5, -3, 4, 4, 0, 6, 2}},
    {"HighestBeforeLowest", {0, 9, 1, 1, -9, 0}, 0, 6, 1, {1, 2, 5, 6}, {0, 9, -9, 0}},
    {"ExtremesAtTheEndsAreNotRepeated", {-5, 1, 2, 3, 4, 5, 9}, 0, 7, 1, {1, 7}, {-5, 9}},
    {"FlatBucketKeepsItsEnds", {2, 2, 2, 2, 2, 2}, 0, 6, 1, {1, 6}, {2, 2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineDecimation, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Over many rows of noise with spikes, every bucket's line still reaches exactly its rows'
// lowest and highest values, and each point is a row of the data, so the drawn line is the
// full line's shape.
TEST(LineDecimationTable, EveryBucketKeepsItsRangeThroughPointsOfItsOwnRows) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> noise(-100, 100);
  constexpr int kSeries = 3;
  constexpr int kRows = 100000;
  std::vector<double> data(static_cast<std::size_t>(kSeries * kRows));
  for (double& v : data) v = noise(rng);
  data[3 * 54321 + 2] = 1e9;
  data[3 * 777 + 2] = -1e9;
  constexpr int kFirst = 500;
  constexpr int kLast = 99000;
  constexpr int kBuckets = 650;
  const core::ChartDescription chart = Table(data, kSeries);
  const ui::LineSeries line =
      ui::DecimateLine(core::SeriesReader(chart, 2), kFirst, kLast, kBuckets);
  ASSERT_LE(line.keys.size(), 4u * kBuckets);
  ASSERT_EQ(line.keys.size(), line.values.size());
  EXPECT_TRUE(std::is_sorted(line.keys.begin(), line.keys.end()));
  EXPECT_EQ(line.keys.front(), kFirst + 1);
  EXPECT_EQ(line.keys.back(), kLast);
  for (std::size_t i = 0; i < line.keys.size(); ++i) {
    EXPECT_EQ(line.values[i], data[3 * (static_cast<std::size_t>(line.keys[i]) - 1) + 2]);
  }
  const double size = static_cast<double>(kLast - kFirst) / kBuckets;
  for (int j = 0; j < kBuckets; ++j) {
    const int begin = kFirst + static_cast<int>(std::floor(j * size));
    const int end =
        j + 1 == kBuckets ? kLast : kFirst + static_cast<int>(std::floor((j + 1) * size));
    double low = 1e300, high = -1e300, kept_low = 1e300, kept_high = -1e300;
    for (int row = begin; row < end; ++row) {
      low = std::min(low, data[3 * static_cast<std::size_t>(row) + 2]);
      high = std::max(high, data[3 * static_cast<std::size_t>(row) + 2]);
    }
    for (std::size_t i = 0; i < line.keys.size(); ++i) {
      const int row = static_cast<int>(line.keys[i]) - 1;
      if (row < begin || row >= end) continue;
      kept_low = std::min(kept_low, line.values[i]);
      kept_high = std::max(kept_high, line.values[i]);
    }
    ASSERT_EQ(kept_low, low) << "bucket " << j;
    ASSERT_EQ(kept_high, high) << "bucket " << j;
  }
}

}  // namespace
