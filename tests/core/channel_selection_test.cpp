#include "core/channel_selection.hpp"

#include <gtest/gtest.h>

#include "core/beacon_decoder.hpp"
#include "core/record_navigation.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using core::kKeyDownAlreadyReported;
using core::kKeyDownNewlyPressed;
using test_support::SessionFixture;

// Decodes `count` beacons; record i has i in channel 4 and in its battery channels 7, 9, 10.
void DecodeRecords(SessionFixture& f, int count,
                   const std::string& rx_time = "2022-07-20 10:11:12.345 UTC") {
  tools::BeaconFields fields;
  for (int i = 1; i <= count; ++i) {
    tools::SetChannel(fields, 4, i);
    tools::SetChannel(fields, 7, i * 20);
    tools::SetChannel(fields, 9, i * 40);
    tools::SetChannel(fields, 10, i * 60);
    f.Load(fields);
    f.session.current_rx_time = rx_time;
    core::DecodeFrame(f.session);
  }
}

TEST(SelectChannel, WithoutRecordsSetsCaptionHighlightZeroMaximumAndAnEmptyChartOfTheChannel) {
  SessionFixture f;
  f.session.display.value_fields[5] = "kept";
  const auto revision = f.session.display.chart.revision;
  core::SelectChannel(f.session, 5);
  const auto& d = f.session.display;
  EXPECT_EQ(f.session.selected_channel, 5);
  EXPECT_EQ(d.chart_frame_caption, "Number Errors");
  for (int i = 0; i < 34; ++i)
    EXPECT_EQ(d.value_backgrounds[i], i == 5 ? core::kSelectedField : core::kWhite);
  EXPECT_EQ(d.navigator.maximum, 0);
  EXPECT_EQ(d.record_counter, "no records");
  EXPECT_EQ(d.value_fields[5], "kept");
  // The caption names the chart below it: channel 5's, with no rows.
  EXPECT_GT(d.chart.revision, revision);
  EXPECT_EQ(d.chart.row_count, 0);
  EXPECT_EQ(d.chart.series_count, 1);
  EXPECT_EQ(d.chart.legends[0], "Number Errors");
}

TEST(SelectChannel, ChannelZeroLeavesMaximumAlone) {
  SessionFixture f;
  core::SelectChannel(f.session, 0);
  EXPECT_EQ(f.session.display.navigator.maximum, 32767);
  EXPECT_EQ(f.session.display.record_counter, "no records");
  EXPECT_EQ(f.session.display.chart_frame_caption, "OBDH Temperature (C)");
}

TEST(SelectChannel, CaptionCarriesUnitOnlyWhenThereIsOne) {
  SessionFixture f;
  core::SelectChannel(f.session, 7);
  EXPECT_EQ(f.session.display.chart_frame_caption, "Battery Volt (mV)");
  core::SelectChannel(f.session, 1);
  EXPECT_EQ(f.session.display.chart_frame_caption, "Satellite Mode");
}

TEST(SelectChannel, UnselectsEveryOtherButton) {
  SessionFixture f;
  f.session.display.checked_button = 12;
  core::SelectChannel(f.session, 12);
  EXPECT_EQ(f.session.display.checked_button, 12);
  core::SelectChannel(f.session, 33);  // not selected by anyone: the handler never selects it
  EXPECT_EQ(f.session.display.checked_button, -1);
}

TEST(SelectChannel, DrawsChannelAndKeepsShowingTheNavigatorRecord) {
  SessionFixture f;
  DecodeRecords(f, 40);
  core::SetNavigatorValue(f.session, 7);
  core::SelectChannel(f.session, 4);
  const auto& d = f.session.display;
  EXPECT_EQ(d.record_counter, "#7 / 40");
  EXPECT_EQ(d.value_fields[4], "7");  // the grid shows the record the counter names
  ASSERT_EQ(d.chart.row_count, 40);
  EXPECT_EQ(d.chart.series_count, 1);
  EXPECT_EQ(d.chart.Value(0, 0), 1);
  EXPECT_EQ(d.chart.Value(39, 0), 40);
  EXPECT_EQ(d.chart.legends[0], "Number Resets");
  EXPECT_EQ(d.chart.LabelOfRow(0), "10:11:12");

  core::SetNavigatorValue(f.session, 8);
  EXPECT_EQ(d.value_fields[4], "8");
  EXPECT_EQ(d.record_counter, "#8 / 40");
}

struct GroupCase {
  int chosen;
  std::array<int, 3> drawn;
  std::array<const char*, 3> legends;
  const char* caption;
};

class GroupChart : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupChart, ShiftNewlyPressedDrawsTheGroup) {
  SessionFixture f;
  DecodeRecords(f, 3);
  f.platform.shift_states = {kKeyDownNewlyPressed};
  core::SelectChannel(f.session, GetParam().chosen);
  const auto& chart = f.session.display.chart;
  ASSERT_EQ(chart.series_count, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(chart.legends[k], GetParam().legends[k]);
    EXPECT_EQ(chart.series_colours[k], core::kGroupColours[k]);
    const core::TelemetryRecord* record = f.session.records.Slot(2);
    EXPECT_EQ(chart.Value(1, k), record->values[GetParam().drawn[k]]);
  }
  EXPECT_EQ(f.session.display.chart_frame_caption, GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupChart,
    ::testing::Values(
        GroupCase{
            9, {7, 9, 10}, {"Battery Volt", "Min Bat Volt", "Max Bat Volt"}, "Min Bat Volt (mV)"},
        GroupCase{29, {8, 14, 29}, {"Battery Temp", "Temp -Z", "PA Temp"}, "PA Temp (C)"},
        GroupCase{16, {15, 16, 18}, {"OBDH Curr", "EPS Curr", "TTC PA Curr"}, "EPS Curr (mA)"}));

TEST(GroupModifier, RightButtonCountsAndBothKeysAreAlwaysAsked) {
  SessionFixture f;
  DecodeRecords(f, 2);
  f.platform.right_button_states = {kKeyDownNewlyPressed};
  f.platform.shift_states = {0};
  core::SelectChannel(f.session, 7);
  EXPECT_EQ(f.session.display.chart.series_count, 3);
  EXPECT_EQ(f.platform.key_queries, 2);
}

TEST(GroupModifier, KeyAlreadyReportedDoesNotCount) {
  SessionFixture f;
  DecodeRecords(f, 2);
  f.platform.shift_states = {kKeyDownAlreadyReported};
  core::SelectChannel(f.session, 7);
  EXPECT_EQ(f.session.display.chart.series_count, 1);
}

TEST(GroupModifier, ChannelOutsideGroupsKeepsPreviousChartAndTheCaptionNamingIt) {
  SessionFixture f;
  DecodeRecords(f, 2);
  core::SelectChannel(f.session, 4);
  const auto revision = f.session.display.chart.revision;
  core::SetNavigatorValue(f.session, 2);
  f.platform.shift_states = {kKeyDownNewlyPressed};
  core::SelectChannel(f.session, 0);
  EXPECT_EQ(f.session.display.chart.revision, revision);
  EXPECT_EQ(f.session.display.chart.legends[0], "Number Resets");
  EXPECT_EQ(f.session.display.chart_frame_caption, "Number Resets");
  EXPECT_EQ(f.session.selected_channel, 0);
  EXPECT_EQ(f.session.display.value_fields[4], "2");  // the navigator's record
}

TEST(GroupChart, KeepsTypeAndPenWidthOfLastSingleChart) {
  SessionFixture f;
  DecodeRecords(f, 2);
  f.session.display.chart_style_checked = false;
  core::SelectChannel(f.session, 7);
  core::DrawGroupChart(f.session, 7, 9, 10);
  EXPECT_EQ(f.session.display.chart.type, core::ChartType::kLine);
  EXPECT_EQ(f.session.display.chart.pen_width, 30);
}

TEST(GroupChart, WithoutRecordsClearsTheChart) {
  SessionFixture f;
  core::DrawGroupChart(f.session, 15, 16, 18);
  EXPECT_EQ(f.session.display.chart.row_count, 0);
  EXPECT_EQ(f.session.display.chart.series_count, 3);
  EXPECT_TRUE(f.session.display.chart.data.empty());
}

TEST(ChartStyleBox, SwitchesBetweenBarsAndLineAndReplacesGroup) {
  SessionFixture f;
  DecodeRecords(f, 3);
  core::SelectChannel(f.session, 9);
  core::DrawGroupChart(f.session, 7, 9, 10);
  f.session.display.chart_style_checked = false;
  core::RedrawInChartStyle(f.session);
  const auto& chart = f.session.display.chart;
  EXPECT_EQ(chart.series_count, 1);
  EXPECT_EQ(chart.legends[0], "Min Bat Volt");
  EXPECT_EQ(chart.type, core::ChartType::kLine);
  EXPECT_EQ(chart.pen_width, 30);
  f.session.display.chart_style_checked = true;
  core::RedrawInChartStyle(f.session);
  EXPECT_EQ(chart.type, core::ChartType::kBars);
  EXPECT_EQ(chart.pen_width, 1);
}

struct SpacingCase {
  int rows;
  bool automatic;
  int spacing;
};

class CategorySpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(CategorySpacing, FollowsTheHundredRowRule) {
  SessionFixture f;
  DecodeRecords(f, GetParam().rows);
  core::DrawChannelChart(f.session, 4);
  const auto& chart = f.session.display.chart;
  EXPECT_EQ(chart.row_count, GetParam().rows);
  EXPECT_EQ(chart.automatic_spacing, GetParam().automatic);
  if (!GetParam().automatic) {
    EXPECT_EQ(chart.label_spacing, GetParam().spacing);
    EXPECT_EQ(chart.tick_spacing, GetParam().spacing);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CategorySpacing,
                         ::testing::Values(SpacingCase{1, true, 0}, SpacingCase{100, true, 0},
                                           SpacingCase{101, false, 2}, SpacingCase{125, false, 2},
                                           SpacingCase{175, false, 4}, SpacingCase{1000, false, 20},
                                           SpacingCase{1025, false, 20},
                                           SpacingCase{1075, false, 22}));

struct LabelCase {
  const char* rx_time;
  const char* label;
};

class RowLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(RowLabels, ShowTheTimeOfDay) {
  SessionFixture f;
  DecodeRecords(f, 1, GetParam().rx_time);
  core::DrawChannelChart(f.session, 0);
  EXPECT_EQ(f.session.display.chart.LabelOfRow(0), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowLabels,
                         ::testing::Values(LabelCase{"2022-07-20 10:11:12.345 UTC", "10:11:12"},
                                           LabelCase{"2022-07-20 10:11:12", "10:11:12"},
                                           // numeric capture stamps in regional forms
                                           LabelCase{"7/20/22 10:11:12.005 UTC", "10:11:12"},
                                           LabelCase{"20.07.2022 10:11:12.005 UTC", "10:11:12"},
                                           LabelCase{"7/20/2022 9:05:01.000 UTC", "9:05:01"},
                                           // without a time of day: characters 12 to 19
                                           LabelCase{"2022-07-20 10:1", "10:1"},
                                           LabelCase{"2022-07-20 ", ""}, LabelCase{"", ""}));

TEST(DrawChannelChart, NoRecordsGivesAnEmptyChartAndLeavesTheGrid) {
  SessionFixture f;
  DecodeRecords(f, 3);
  core::DrawChannelChart(f.session, 4);
  core::ResetRecords(f.session);
  f.session.display.value_fields[0] = "kept";
  core::DrawChannelChart(f.session, 0);
  EXPECT_EQ(f.session.display.chart.row_count, 0);
  EXPECT_TRUE(f.session.display.chart.data.empty());
  EXPECT_EQ(f.session.display.chart.legends[0], "OBDH Temperature");
  EXPECT_EQ(f.session.display.value_fields[0], "kept");
}

// Frames arrive while the operator holds Shift for a click: the redraw must neither use nor
// consume that press, and a group chart on screen stays a group chart with the new rows.
TEST(RedrawChart, NeverAsksTheKeyStateAndKeepsAGroupChart) {
  SessionFixture f;
  DecodeRecords(f, 2);
  f.platform.shift_states = {kKeyDownNewlyPressed};
  core::SelectChannel(f.session, 9);
  ASSERT_EQ(f.session.display.chart.series_count, 3);
  const int queries = f.platform.key_queries;

  f.platform.shift_states = {kKeyDownNewlyPressed};
  DecodeRecords(f, 1);
  core::RedrawChart(f.session);

  EXPECT_EQ(f.platform.key_queries, queries);
  EXPECT_EQ(f.session.display.chart.series_count, 3);
  EXPECT_EQ(f.session.display.chart.row_count, 3);
  EXPECT_EQ(f.session.display.chart_frame_caption, "Min Bat Volt (mV)");
  EXPECT_EQ(f.session.display.record_counter, "#1 / 3");
  // The press is still there for the operator's click.
  core::SelectChannel(f.session, 16);
  EXPECT_EQ(f.session.display.chart.legends[1], "EPS Curr");
}

TEST(RedrawChart, DrawsTheSelectedChannelWhenTheChartShowsAnotherOne) {
  SessionFixture f;
  DecodeRecords(f, 2);
  core::SelectChannel(f.session, 4);
  f.platform.shift_states = {kKeyDownNewlyPressed};
  core::SelectChannel(f.session, 0);  // outside the groups: channel 4's chart stays
  core::RedrawChart(f.session);
  EXPECT_EQ(f.session.display.chart.legends[0], "OBDH Temperature");
  EXPECT_EQ(f.session.display.chart_frame_caption, "OBDH Temperature (C)");
}

TEST(EndOfFile, ChartsChannelZeroEvenWithShiftHeldAndLeavesThePress) {
  SessionFixture f;
  DecodeRecords(f, 2);
  f.platform.shift_states = {kKeyDownNewlyPressed};
  core::ShowChannelZeroAfterFile(f.session);
  EXPECT_EQ(f.session.display.chart.row_count, 2);
  EXPECT_EQ(f.session.display.chart.legends[0], "OBDH Temperature");
  EXPECT_EQ(f.platform.shift_states.size(), 1u);
}

TEST(EndOfFile, SelectsChannelZeroAndShowsNavigatorRecord) {
  SessionFixture f;
  DecodeRecords(f, 5);
  core::SetNavigatorValue(f.session, 3);
  core::SelectChannel(f.session, 9);
  f.platform.busy_pointer = true;
  core::ShowChannelZeroAfterFile(f.session);
  EXPECT_FALSE(f.platform.busy_pointer);
  EXPECT_EQ(f.session.selected_channel, 0);
  EXPECT_EQ(f.session.display.checked_button, 0);
  EXPECT_EQ(f.session.display.value_fields[4], "3");
  EXPECT_EQ(f.session.display.record_counter, "#3 / 5");
}

// The chart carries the limits of the channel it shows, so that the view draws them; a group
// chart's channels have limits of their own each, and none are drawn.
TEST(ChartLimits, FollowTheChannelChartedAndLeaveGroupCharts) {
  SessionFixture f;
  core::LimitTable limits{};
  const core::ChannelLimits battery{3300, 3500, 4100, 4300, 1};
  limits[7] = battery;
  f.session.alarms.SetLimits(limits);
  DecodeRecords(f, 2);

  core::SelectChannel(f.session, 7);
  EXPECT_EQ(f.session.display.chart.limits, battery);
  core::SelectChannel(f.session, 4);
  EXPECT_FALSE(f.session.display.chart.limits.has_value());
  core::SelectChannel(f.session, 7);
  f.platform.shift_states = {kKeyDownNewlyPressed};
  core::SelectChannel(f.session, 7);
  ASSERT_EQ(f.session.display.chart.series_count, 3);
  EXPECT_FALSE(f.session.display.chart.limits.has_value());
}

}  // namespace
