#include "core/chart_labels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/reception_time.hpp"

namespace {

constexpr double kDay = 86400;
constexpr double k0720 = 1658275200;  // 2022-07-20 00:00:00 UTC

// The room a window might measure: lying labels 50 px wide, 70 with their date line; upright 10
// px for one line and 22 for two.
core::LabelRoom Room(double axis) { return {axis, 50, 70, 10, 22}; }

// A chart of `rows` records received every `step` seconds from `start`, labelled by their
// time of day as the window's records are.
core::ChartDescription Rows(int rows, double step, double start = k0720) {
  core::ChartDescription chart;
  chart.row_count = rows;
  for (int r = 0; r < rows; ++r) {
    chart.row_records.push_back(r + 1);
    chart.row_seconds.push_back(start + r * step);
  }
  chart.record_label = [start, step](int record) {
    return core::UtcText(start + (record - 1) * step).substr(11, 8);
  };
  chart.rows_span_days = std::floor(start / kDay) != std::floor((start + (rows - 1) * step) / kDay);
  core::ApplyCategorySpacing(chart);
  return chart;
}

bool HasDate(const std::string& text) { return text.find('\n') != std::string::npos; }

// Whether every label clears its neighbour: centres at least half of both extents apart.
void ExpectNoOverlap(const std::vector<core::AxisLabel>& labels, double lower, double upper,
                     double axis, double time_extent, double date_extent) {
  const double pixels = axis / (upper - lower);
  for (std::size_t i = 1; i < labels.size(); ++i) {
    const double extent_before = HasDate(labels[i - 1].text) ? date_extent : time_extent;
    const double extent = HasDate(labels[i].text) ? date_extent : time_extent;
    EXPECT_GE((labels[i].key - labels[i - 1].key) * pixels, (extent_before + extent) / 2)
        << labels[i - 1].text << " | " << labels[i].text;
  }
}

struct RowCase {
  const char* name;
  int rows;
  double step;                  // seconds between two records
  double axis;                  // pixels
  double lower = 0, upper = 0;  // the zoom; 0, 0 for all rows
  int labels = -1;              // how many are shown; -1 where the case does not pin it
  int dates = 0;                // how many carry their date; -1 where the case does not pin it
  bool upright = true;
};

class RowLabelLayout : public testing::TestWithParam<RowCase> {};

TEST_P(RowLabelLayout, ThinsToTheRoomAndDatesOnlyTheDayChanges) {
  const RowCase& c = GetParam();
  const core::ChartDescription chart = Rows(c.rows, c.step);
  const double lower = c.upper > 0 ? c.lower : 0.5;
  const double upper = c.upper > 0 ? c.upper : c.rows + 0.5;
  const core::RowLabels layout = core::LayOutRowLabels(chart, lower, upper, Room(c.axis));
  EXPECT_EQ(layout.upright, c.upright);
  if (c.labels >= 0) {
    EXPECT_EQ(static_cast<int>(layout.labels.size()), c.labels);
  }
  ASSERT_FALSE(layout.labels.empty());
  const core::LabelRoom room = Room(c.axis);
  ExpectNoOverlap(layout.labels, lower, upper, c.axis,
                  c.upright ? room.upright_time : room.lying_time,
                  c.upright ? room.upright_date : room.lying_date);
  int dates = 0;
  double shown_day = NAN;
  for (const core::AxisLabel& label : layout.labels) {
    const double seconds = chart.row_seconds[static_cast<std::size_t>(label.key) - 1];
    const bool new_day = std::floor(seconds / kDay) != shown_day;
    shown_day = std::floor(seconds / kDay);
    const std::string time = core::UtcText(seconds).substr(11, 8);
    const std::string expected =
        chart.rows_span_days && new_day ? core::UtcText(seconds).substr(0, 10) + "\n" + time : time;
    EXPECT_EQ(label.text, expected) << "row " << label.key;
    EXPECT_GE(label.key, lower);
    EXPECT_LE(label.key, upper);
    dates += HasDate(label.text);
  }
  if (c.dates >= 0) {
    EXPECT_EQ(dates, c.dates);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowLabelLayout,
    testing::Values(
        // A day of 1000 records: a label every 20 rows, 10 px apart upright, as wide as needed.
        RowCase{"OneDayFits", 1000, 60, 500, 0, 0, 50, 0, true},
        // 8 px apart: every other one.
        RowCase{"OneDayNarrowKeepsEveryOther", 1000, 60, 400, 0, 0, 25, 0, true},
        // Fifty rows: automatic spacing, lying labels a label's width apart.
        RowCase{"FewRowsLie", 50, 60, 500, 0, 0, 10, 0, false},
        // Three days and a bit: 20 px apart, room for the date on each day's first label.
        RowCase{"ThreeDaysFit", 3000, 90, 1000, 0, 0, 50, 4, true},
        // 10 px apart: the label before each date, and the one after it, give way.
        RowCase{"ThreeDaysNarrow", 3000, 90, 500, 0, 0, 43, 4, true},
        // Zoomed to twenty rows around midnight: lying, the new day dated.
        RowCase{"ZoomedToMidnight", 3000, 90, 500, 950.5, 970.5, 7, 2, false},
        // Zoomed to 120 rows around midnight: upright and thinned.
        RowCase{"ZoomedAroundMidnight", 3000, 90, 500, 900.5, 1020.5, -1, 2, true},
        // A day's records deep inside one day of the three: no date but on the first label.
        RowCase{"ZoomedInsideADay", 3000, 90, 700, 1500.5, 1700.5, -1, 1, true},
        // A year of one record an hour on a small chart: a new day at every label.
        RowCase{"YearNarrow", 8760, 3600, 300, 0, 0, -1, -1, true}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

struct TimeCase {
  const char* name;
  double lower, upper;  // seconds
  bool span_days;
  double axis;
  std::vector<std::string> texts;  // all labels, or the first ones when `count` is given
  int count = -1;                  // how many; -1: as many as `texts`
};

class TimeLabelLayout : public testing::TestWithParam<TimeCase> {};

TEST_P(TimeLabelLayout, RoundStepsWideEnoughWithTheDateWhereTheDayChanges) {
  const TimeCase& c = GetParam();
  const std::vector<core::AxisLabel> labels =
      core::LayOutTimeLabels(c.lower, c.upper, c.span_days, Room(c.axis));
  ASSERT_EQ(static_cast<int>(labels.size()),
            c.count >= 0 ? c.count : static_cast<int>(c.texts.size()));
  for (std::size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(labels[i].text, c.texts[i]) << i;
  // Every label clears its neighbours even were each to carry its date.
  const double widest = c.span_days ? 70 : 50;
  ExpectNoOverlap(labels, c.lower, c.upper, c.axis, widest, widest);
  double shown_day = NAN;
  for (const core::AxisLabel& label : labels) {
    EXPECT_GE(label.key, c.lower);
    EXPECT_LE(label.key, c.upper);
    const bool new_day = std::floor(label.key / kDay) != shown_day;
    shown_day = std::floor(label.key / kDay);
    EXPECT_EQ(label.text.starts_with(core::UtcText(label.key).substr(0, 10)),
              c.span_days && new_day)
        << label.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeLabelLayout,
    testing::Values(
        // An hour on 600 px: 6 s a pixel, a label needs 300 s.
        TimeCase{"AnHour",
                 k0720 + 36000,
                 k0720 + 39600,
                 false,
                 600,
                 {"10:00:00", "10:05:00", "10:10:00"},
                 13},
        TimeCase{"AnHourNarrow",
                 k0720 + 36000,
                 k0720 + 39600,
                 false,
                 120,
                 {"10:00:00", "10:30:00", "11:00:00"}},
        TimeCase{"ThreeDays",
                 k0720,
                 k0720 + 3 * kDay,
                 true,
                 600,
                 {"2022-07-20\n00:00", "12:00", "2022-07-21\n00:00", "12:00", "2022-07-22\n00:00",
                  "12:00", "2022-07-23\n00:00"}},
        // Two minutes over midnight of a longer capture: seconds, and the new day dated.
        TimeCase{"TwoMinutesOverMidnight",
                 k0720 + kDay - 60,
                 k0720 + kDay + 60,
                 true,
                 600,
                 {"2022-07-20\n23:59:00", "23:59:15", "23:59:30", "23:59:45",
                  "2022-07-21\n00:00:00", "00:00:15", "00:00:30", "00:00:45", "00:01:00"}},
        // A year of daily captures: every fiftieth day, by its date alone.
        TimeCase{"AYear",
                 1640995200,
                 1640995200 + 365 * kDay,
                 true,
                 600,
                 {"2022-01-08", "2022-02-27"},
                 8}),
    [](const testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

TEST(TimeLabelLayout, NoRoomOrNoRangeGivesNoLabels) {
  EXPECT_TRUE(core::LayOutTimeLabels(k0720, k0720 + 60, false, Room(0)).empty());
  EXPECT_TRUE(core::LayOutTimeLabels(k0720, k0720, false, Room(600)).empty());
  EXPECT_TRUE(core::LayOutTimeLabels(NAN, k0720, true, Room(600)).empty());
}

}  // namespace
