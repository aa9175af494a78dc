#include "core/chart_points.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/channel_selection.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using core::Satellite;
using test_support::DecodePass;

// Five beacons of two satellites, not in time order: the third arrived before the second.
core::ChartDescription PassChart(test_support::SessionFixture& f, bool time_axis) {
  DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00.000", 1},
                         {"TK9WMB", "2022-07-20 10:00:30.000", 2},
                         {"TK9WMA", "2022-07-20 10:00:20.000", 3},
                         {"TK9WMB", "2022-07-21 09:00:00.000", 4},
                         {"TK9WMA", "no time", 5}});
  f.session.display.time_axis = time_axis;
  core::DrawChannelChart(f.session, 4);
  return f.session.display.chart;
}

TEST(BuildTracks, RowAxisIsOneTrackOfAllRowsInOrder) {
  test_support::SessionFixture f;
  const core::ChartDescription chart = PassChart(f, false);
  const std::vector<core::ChartTrack> tracks = core::BuildTracks(chart);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_FALSE(tracks[0].satellite.has_value());
  EXPECT_EQ(tracks[0].keys, (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(tracks[0].rows, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(BuildTracks, TimeAxisGivesEachSatelliteATrackByTimeAndLeavesOutRecordsWithoutTime) {
  test_support::SessionFixture f;
  const core::ChartDescription chart = PassChart(f, true);
  const std::vector<core::ChartTrack> tracks = core::BuildTracks(chart);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].satellite, Satellite::kPeliko5);
  EXPECT_EQ(tracks[0].rows, (std::vector<int>{0, 2}));  // 10:00:00, 10:00:20; record 5 has no time
  EXPECT_DOUBLE_EQ(tracks[0].keys[1] - tracks[0].keys[0], 20.0);
  EXPECT_EQ(tracks[1].satellite, Satellite::kOrvanix);
  EXPECT_EQ(tracks[1].rows, (std::vector<int>{1, 3}));
}

TEST(BuildTracks, OneSatelliteShownIsOneTrack) {
  test_support::SessionFixture f;
  f.session.display.satellite_filter = core::SatelliteFilter::kOrvanix;
  const core::ChartDescription chart = PassChart(f, true);
  const std::vector<core::ChartTrack> tracks = core::BuildTracks(chart);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].rows, (std::vector<int>{0, 1}));
  EXPECT_EQ(chart.row_records, (std::vector<int>{2, 4}));
}

// A capture without timestamp frames still has a time axis: its records by number.
TEST(BuildTracks, TimeAxisOfRecordsWithoutTimesCountsRecords) {
  test_support::SessionFixture f;
  DecodePass(f.session, {{"TK9WMA", "", 1}, {"TK9WMB", "", 2}, {"TK9WMA", "", 3}});
  f.session.display.time_axis = true;
  core::DrawChannelChart(f.session, 4);
  const core::ChartDescription& chart = f.session.display.chart;
  EXPECT_FALSE(core::AnyRowTimed(chart));
  const std::vector<core::ChartTrack> tracks = core::BuildTracks(chart);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].keys, (std::vector<double>{1, 3}));
  EXPECT_EQ(tracks[1].keys, (std::vector<double>{2}));
}

TEST(RowTickLabel, TimeOfDayWithTheDateAcrossDaysAndRecordNumbersWithoutTime) {
  test_support::SessionFixture f;
  const core::ChartDescription chart = PassChart(f, false);
  ASSERT_TRUE(chart.rows_span_days);  // record 4 came on the next day
  EXPECT_EQ(core::RowTickLabel(chart, 0, false), "10:00:00");
  EXPECT_EQ(core::RowTickLabel(chart, 0, true), "2022-07-20\n10:00:00");
  EXPECT_EQ(core::RowTickLabel(chart, 3, true), "2022-07-21\n09:00:00");
  EXPECT_EQ(core::RowTickLabel(chart, 4, true), "#5");  // "no time"
}

TEST(RowsSpanDays, OneDayAndUntimedRowsDoNotSpanDays) {
  test_support::SessionFixture f;
  DecodePass(f.session, {{"TK9WMA", "2022-07-20 00:00:00.000", 1},
                         {"TK9WMA", "no time", 2},
                         {"TK9WMA", "2022-07-20 23:59:59.999", 3}});
  core::DrawChannelChart(f.session, 4);
  EXPECT_FALSE(f.session.display.chart.rows_span_days);
}

// The row fill learns whether the rows span days as it adds them: a live redraw that adds only
// the newest record of a second day finds it, and a later drawing of the same rows keeps it.
TEST(RowsSpanDays, ANewRecordOfTheNextDayIsFoundByTheRedrawThatAddsIt) {
  test_support::SessionFixture f;
  DecodePass(f.session, {{"TK9WMA", "no time", 1}, {"TK9WMA", "2022-07-20 23:59:59.000", 2}});
  core::DrawChannelChart(f.session, 4);
  ASSERT_FALSE(f.session.display.chart.rows_span_days);
  DecodePass(f.session, {{"TK9WMA", "2022-07-21 00:00:01.000", 3}});
  core::RedrawChart(f.session);
  EXPECT_EQ(f.session.display.chart.filled_from.rows, 3);
  EXPECT_TRUE(f.session.display.chart.rows_span_days);
  core::DrawChannelChart(f.session, 5);  // same rows, other data
  EXPECT_TRUE(f.session.display.chart.rows_span_days);
  core::ResetRecords(f.session);
  DecodePass(f.session, {{"TK9WMA", "2022-07-21 00:00:01.000", 1}});
  core::DrawChannelChart(f.session, 4);
  EXPECT_FALSE(f.session.display.chart.rows_span_days);
}

// Row labels are made from the records when drawn; a copy of a chart whose records are gone
// (the store was emptied and refilled since) names its rows by record number, never by the
// new records' times.
TEST(RowTickLabel, ChartOfRecordsNoLongerHeldFallsBackToRecordNumbers) {
  test_support::SessionFixture f;
  const core::ChartDescription chart = PassChart(f, false);
  ASSERT_EQ(core::RowTickLabel(chart, 1, false), "10:00:30");
  core::ResetRecords(f.session);
  DecodePass(f.session,
             {{"TK9WMA", "2022-07-22 11:00:00.000", 1}, {"TK9WMA", "2022-07-22 11:00:10.000", 2}});
  EXPECT_EQ(core::RowTickLabel(chart, 1, false), "#2");
}

struct NearestCase {
  double key;  // where the pointer is, in axis units
  double value;
  int record;  // of the point it should name
};

class NearestPointOnTimeAxis : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestPointOnTimeAxis, NamesTheRecordNextToThePointer) {
  test_support::SessionFixture f;
  const core::ChartDescription chart = PassChart(f, true);
  const std::vector<core::ChartTrack> tracks = core::BuildTracks(chart);
  const double start = chart.row_seconds[0];  // 10:00:00 of record 1
  // One second is one pixel, one unit of value ten pixels.
  const auto point =
      core::NearestPoint(chart, tracks, start + GetParam().key, GetParam().value, 1.0, 10.0);
  ASSERT_TRUE(point.has_value());
  EXPECT_EQ(chart.RecordOfRow(point->row), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(Cases, NearestPointOnTimeAxis,
                         testing::Values(NearestCase{-100, 1, 1},   // before all: the first
                                         NearestCase{9, 1, 1},      // nearer 10:00:00
                                         NearestCase{11, 3, 3},     // nearer 10:00:20
                                         NearestCase{27, 2, 2},     // ORVANIX at 10:00:30
                                         NearestCase{25, 3.0, 3},   // same distance in time:
                                         NearestCase{25, 2.0, 2},   // the nearer value wins
                                         NearestCase{200000, 0, 4}  // beyond all: the last
                                         ));

TEST(NearestPoint, NoPointsNoAnswer) {
  const core::ChartDescription empty;
  EXPECT_FALSE(core::NearestPoint(empty, core::BuildTracks(empty), 1, 1, 1, 1).has_value());
}

TEST(PointReadout, NamesRecordTimeSatelliteSeriesAndValue) {
  test_support::SessionFixture f;
  const core::ChartDescription chart = PassChart(f, true);
  const core::ChartPoint point{0, 0, 2, chart.row_seconds[2], 3};
  EXPECT_EQ(core::PointReadout(chart, point),
            "#3  2022-07-20 10:00:20.000 UTC  PELIKO-5  Number Resets: 3");
  // Without a reception time the row label stands in.
  EXPECT_EQ(core::PointReadout(chart, core::ChartPoint{0, 0, 4, 5, 5}),
            "#5  no reception time  PELIKO-5  Number Resets: 5");
}

}  // namespace
