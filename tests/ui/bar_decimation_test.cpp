#include "ui/bar_decimation.hpp"

#include <gtest/gtest.h>

namespace {

struct DecimationCase {
  const char* name;
  std::vector<double> values;  // one series
  int first, last, buckets;
  std::vector<double> keys;
  std::vector<double> bars;
  double width;
  friend void PrintTo(const DecimationCase& c, std::ostream* out) { *out << c.name; }
};

class BarDecimation : public testing::TestWithParam<DecimationCase> {};

TEST_P(BarDecimation, KeepsTheExtremesOfEveryBucket) {
  const DecimationCase& c = GetParam();
  const ui::BarSeries series = ui::DecimateBars(c.values, 1, 0, c.first, c.last, c.buckets);
  EXPECT_EQ(series.keys, c.keys);
  EXPECT_EQ(series.values, c.bars);
  EXPECT_DOUBLE_EQ(series.width, c.width);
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
};

INSTANTIATE_TEST_SUITE_P(Cases, BarDecimation, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BarDecimationTable, ReadsItsOwnSeriesOfARowMajorTable) {
  // Three series; series 1 (the middle column) holds 10, 20, 30, 40.
  const std::vector<double> data{1, 10, 100, 2, 20, 200, 3, 30, 300, 4, 40, 400};
  const ui::BarSeries series = ui::DecimateBars(data, 3, 1, 0, 4, 2);
  EXPECT_EQ(series.values, (std::vector<double>{20, 40}));
}

}  // namespace
