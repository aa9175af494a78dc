// The live client redraws the selected channel after every frame. The chart keeps the rows it
// already copied and adds only the new ones; these tests pin that the result is always what a
// drawing from scratch gives.

#include <gtest/gtest.h>

#include <random>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

class LiveRedraw : public testing::Test {
 protected:
  void Decode(int n) {
    for (int i = 0; i < n; ++i) {
      fixture.Load(tools::RandomBeaconFields(rng, obc_time++));
      session.current_rx_time = "2022-07-20 10:11:" + std::to_string(10 + i % 50) + ".000";
      core::DecodeFrameGuarded(session);
    }
  }

  // The chart as a drawing from nothing gives it now.
  core::ChartDescription FromScratch(int channel) {
    core::ChartDescription kept = session.display.chart;
    session.display.chart = core::ChartDescription();
    core::DrawChannelChart(session, channel);
    core::ChartDescription fresh = session.display.chart;
    session.display.chart = kept;
    return fresh;
  }

  // Blocks grown row by row hold what blocks made at once hold.
  static void ExpectSameExtremes(const core::RowExtremes& a, const core::RowExtremes& b) {
    ASSERT_EQ(a.Rows(), b.Rows());
    const int blocks =
        (a.Rows() + core::RowExtremes::kBlockRows - 1) / core::RowExtremes::kBlockRows;
    for (int block = 0; block < blocks; ++block) {
      EXPECT_EQ(a.BlockAt(block).low, b.BlockAt(block).low) << block;
      EXPECT_EQ(a.BlockAt(block).high, b.BlockAt(block).high) << block;
    }
  }

  static void ExpectSameRows(const core::ChartDescription& a, const core::ChartDescription& b) {
    EXPECT_EQ(a.row_count, b.row_count);
    EXPECT_EQ(a.series_count, b.series_count);
    EXPECT_EQ(a.rows_span_days, b.rows_span_days);
    for (int row = 0; row < std::min(a.row_count, b.row_count); ++row) {
      EXPECT_EQ(a.LabelOfRow(row), b.LabelOfRow(row)) << row;
      for (int k = 0; k < std::min(a.series_count, b.series_count); ++k) {
        EXPECT_EQ(a.Value(row, k), b.Value(row, k)) << row;
      }
    }
    ExpectSameExtremes(a.extremes, b.extremes);
  }

  test_support::SessionFixture fixture;
  core::Session& session = fixture.session;
  std::mt19937 rng{3};
  std::uint32_t obc_time = 1658311872;
};

// The frames cross a boundary of the charts' blocks of rows (every 256 rows); the view's copy of
// the chart, taken before them, keeps its own blocks.
TEST_F(LiveRedraw, RowsAddedFrameByFrameEqualFreshDrawing) {
  Decode(500);
  core::SelectChannel(session, 7);
  const core::ChartDescription shown = session.display.chart;
  const core::RowExtremes::Block last_block = shown.extremes.BlockAt(1);
  for (int i = 0; i < 20; ++i) {
    Decode(1);
    core::RedrawChart(session);
  }
  ExpectSameRows(session.display.chart, FromScratch(7));
  EXPECT_EQ(shown.extremes.Rows(), 500);
  EXPECT_EQ(shown.extremes.BlockAt(1).low, last_block.low);
  EXPECT_EQ(shown.extremes.BlockAt(1).high, last_block.high);
}

TEST_F(LiveRedraw, OtherChannelReplacesEveryRow) {
  Decode(30);
  core::SelectChannel(session, 7);
  Decode(2);
  core::SelectChannel(session, 8);
  ExpectSameRows(session.display.chart, FromScratch(8));
}

TEST_F(LiveRedraw, ResetThenSameNumberOfRecordsShowsNewRecords) {
  Decode(10);
  core::SelectChannel(session, 7);
  core::ResetRecords(session);
  Decode(10);
  core::SelectChannel(session, 7);
  ExpectSameRows(session.display.chart, FromScratch(7));
  EXPECT_EQ(session.display.chart.Value(0, 0), session.records.Slot(1)->values[7]);
}

TEST_F(LiveRedraw, GroupChartAfterSingleChartRefillsAllSeries) {
  Decode(20);
  core::SelectChannel(session, 7);
  Decode(1);
  core::DrawGroupChart(session, 7, 9, 10);
  const core::ChartDescription& chart = session.display.chart;
  ASSERT_EQ(chart.series_count, 3);
  for (int row = 0; row < chart.row_count; ++row) {
    EXPECT_EQ(chart.Value(row, 1), session.records.Slot(row + 1)->values[9]);
    EXPECT_EQ(chart.Value(row, 2), session.records.Slot(row + 1)->values[10]);
  }
}

}  // namespace
