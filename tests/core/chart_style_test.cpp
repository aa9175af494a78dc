#include "core/chart_style.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/channel_selection.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

constexpr int kBatteryVolt = 7;  // numbers
constexpr int kEpsMode = 6;      // codes

struct StyleCase {
  const char* name;
  bool time_axis;
  int channel;
  bool row_axis_bars;                  // the B box on the row axis
  std::optional<bool> time_axis_bars;  // the B box on the time axis, if ever clicked there
  core::ChartType type;
};

class ChartStyle : public testing::TestWithParam<StyleCase> {};

TEST_P(ChartStyle, FollowsTheAxisAndTheChannelUntilTheOperatorChooses) {
  const StyleCase& c = GetParam();
  test_support::SessionFixture f;
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00.000", 1},
                                       {"TK9WMA", "2022-07-20 10:00:10.000", 2}});
  f.session.display.time_axis = c.time_axis;
  f.session.display.chart_style_checked = c.row_axis_bars;
  f.session.display.time_axis_bars = c.time_axis_bars;
  core::DrawChannelChart(f.session, c.channel);
  EXPECT_EQ(f.session.display.chart.type, c.type);
  EXPECT_EQ(f.session.display.chart.pen_width, c.type == core::ChartType::kBars ? 1 : 30);
  EXPECT_EQ(core::ChartStyleTicked(f.session.display), c.type == core::ChartType::kBars);
}

using core::ChartType;
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartStyle,
    testing::Values(
        StyleCase{"RowAxisBarsAsClassic", false, kBatteryVolt, true, {}, ChartType::kBars},
        StyleCase{"RowAxisLineWhenUnticked", false, kBatteryVolt, false, {}, ChartType::kLine},
        StyleCase{"TimeAxisNumbersAreALine", true, kBatteryVolt, true, {}, ChartType::kLine},
        StyleCase{"TimeAxisCodesStayBars", true, kEpsMode, true, {}, ChartType::kBars},
        StyleCase{"TimeAxisOperatorChoseBars", true, kBatteryVolt, true, true, ChartType::kBars},
        StyleCase{"TimeAxisOperatorChoseLines", true, kEpsMode, true, false, ChartType::kLine}),
    [](const testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

// The B box chooses for the axis shown; the other axis keeps its own choice, and a group over
// time takes its channels' style.
TEST(ChartStyle, TheBoxChoosesForTheAxisShownOnly) {
  test_support::SessionFixture f;
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00.000", 1},
                                       {"TK9WMA", "2022-07-20 10:00:10.000", 2}});
  f.session.selected_channel = kBatteryVolt;
  f.session.display.time_axis = true;
  core::DrawGroupChart(f.session, 7, 9, 10);
  EXPECT_EQ(f.session.display.chart.type, ChartType::kLine);
  core::ChooseChartStyle(f.session, true);
  EXPECT_EQ(f.session.display.chart.type, ChartType::kBars);
  EXPECT_TRUE(f.session.display.chart_style_checked);  // the row axis' choice untouched
  f.session.display.time_axis = false;
  core::ChooseChartStyle(f.session, false);
  EXPECT_EQ(f.session.display.chart.type, ChartType::kLine);
  EXPECT_EQ(f.session.display.time_axis_bars, std::optional<bool>(true));
}

}  // namespace
