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
void DecodeRecords(SessionFixture& f, int count, const std::string& rx_time = "2022-07-20 10:11:12.345 UTC") {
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

TEST(Option1Click, WithoutRecordsSetsCaptionHighlightAndZeroMaximum) {
  SessionFixture f;
  f.session.display.value_fields[5] = "kept";
  const auto revision = f.session.display.chart.revision;
  core::Option1_Click(f.session, 5);
  const auto& d = f.session.display;
  EXPECT_EQ(f.session.selected_channel, 5);
  EXPECT_EQ(d.chart_frame_caption, "Number Errors");
  for (int i = 0; i < 34; ++i) EXPECT_EQ(d.value_backgrounds[i], i == 5 ? core::kHighlightYellow : core::kWhite);
  EXPECT_EQ(d.navigator.maximum, 0);
  EXPECT_EQ(d.record_counter, "#1 / 0");
  EXPECT_EQ(d.value_fields[5], "kept");
  EXPECT_EQ(d.chart.revision, revision);
}

TEST(Option1Click, ChannelZeroLeavesMaximumAlone) {
  SessionFixture f;
  core::Option1_Click(f.session, 0);
  EXPECT_EQ(f.session.display.navigator.maximum, 32767);
  EXPECT_EQ(f.session.display.record_counter, "#1 / 32767");
  EXPECT_EQ(f.session.display.chart_frame_caption, "OBDH Temperature (C)");
}

TEST(Option1Click, CaptionCarriesUnitOnlyWhenThereIsOne) {
  SessionFixture f;
  core::Option1_Click(f.session, 7);
  EXPECT_EQ(f.session.display.chart_frame_caption, "Battery Volt (mV)");
  core::Option1_Click(f.session, 1);
  EXPECT_EQ(f.session.display.chart_frame_caption, "Satellite Mode");
}

TEST(Option1Click, UnselectsEveryOtherButton) {
  SessionFixture f;
  f.session.display.checked_button = 12;
  core::Option1_Click(f.session, 12);
  EXPECT_EQ(f.session.display.checked_button, 12);
  core::Option1_Click(f.session, 33);  // not selected by anyone: the handler never selects it
  EXPECT_EQ(f.session.display.checked_button, -1);
}

TEST(Option1Click, DrawsChannelAndShowsRecordOneWhileCounterKeepsPosition) {
  SessionFixture f;
  DecodeRecords(f, 40);
  core::SetNavigatorValue(f.session, 7);
  core::Option1_Click(f.session, 4);
  const auto& d = f.session.display;
  EXPECT_EQ(d.record_counter, "#7 / 40");
  EXPECT_EQ(d.value_fields[4], "1");  // the grid shows record 1 after the drawing
  ASSERT_EQ(d.chart.row_count, 40);
  EXPECT_EQ(d.chart.series_count, 1);
  EXPECT_EQ(d.chart.Value(0, 0), 1);
  EXPECT_EQ(d.chart.Value(39, 0), 40);
  EXPECT_EQ(d.chart.legends[0], "Number Resets");
  EXPECT_EQ(d.chart.row_labels[0], "10:11:12");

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
  core::Option1_Click(f.session, GetParam().chosen);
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
        GroupCase{9, {7, 9, 10}, {"Battery Volt", "Min Bat Volt", "Max Bat Volt"}, "Min Bat Volt (mV)"},
        GroupCase{29, {8, 14, 29}, {"Battery Temp", "Temp -Z", "PA Temp"}, "PA Temp (C)"},
        GroupCase{16, {15, 16, 18}, {"OBDH Curr", "EPS Curr", "TTC PA Curr"}, "EPS Curr (mA)"}));

TEST(GroupModifier, RightButtonCountsAndBothKeysAreAlwaysAsked) {
  SessionFixture f;
  DecodeRecords(f, 2);
  f.platform.right_button_states = {kKeyDownNewlyPressed};
  f.platform.shift_states = {0};
  core::Option1_Click(f.session, 7);
  EXPECT_EQ(f.session.display.chart.series_count, 3);
  EXPECT_EQ(f.platform.key_queries, 2);
}

TEST(GroupModifier, KeyAlreadyReportedDoesNotCount) {
  SessionFixture f;
  DecodeRecords(f, 2);
  f.platform.shift_states = {kKeyDownAlreadyReported};
  core::Option1_Click(f.session, 7);
  EXPECT_EQ(f.session.display.chart.series_count, 1);
}

TEST(GroupModifier, ChannelOutsideGroupsKeepsPreviousChart) {
  SessionFixture f;
  DecodeRecords(f, 2);
  core::Option1_Click(f.session, 4);
  const auto revision = f.session.display.chart.revision;
  core::SetNavigatorValue(f.session, 2);
  f.platform.shift_states = {kKeyDownNewlyPressed};
  core::Option1_Click(f.session, 0);
  EXPECT_EQ(f.session.display.chart.revision, revision);
  EXPECT_EQ(f.session.display.chart.legends[0], "Number Resets");
  EXPECT_EQ(f.session.display.chart_frame_caption, "OBDH Temperature (C)");
  EXPECT_EQ(f.session.display.value_fields[4], "2");  // the navigator's record
}

TEST(GroupChart, KeepsTypeAndPenWidthOfLastSingleChart) {
  SessionFixture f;
  DecodeRecords(f, 2);
  f.session.display.chart_style_checked = false;
  core::Option1_Click(f.session, 7);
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
  core::Option1_Click(f.session, 9);
  core::DrawGroupChart(f.session, 7, 9, 10);
  f.session.display.chart_style_checked = false;
  core::ChartStyleBox_Click(f.session);
  const auto& chart = f.session.display.chart;
  EXPECT_EQ(chart.series_count, 1);
  EXPECT_EQ(chart.legends[0], "Min Bat Volt");
  EXPECT_EQ(chart.type, core::ChartType::kLine);
  EXPECT_EQ(chart.pen_width, 30);
  f.session.display.chart_style_checked = true;
  core::ChartStyleBox_Click(f.session);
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

TEST_P(RowLabels, TakeCharactersTwelveToNineteen) {
  SessionFixture f;
  DecodeRecords(f, 1, GetParam().rx_time);
  core::DrawChannelChart(f.session, 0);
  EXPECT_EQ(f.session.display.chart.row_labels[0], GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowLabels,
                         ::testing::Values(LabelCase{"2022-07-20 10:11:12.345 UTC", "10:11:12"},
                                           LabelCase{"2022-07-20 10:11:12", "10:11:12"},
                                           LabelCase{"2022-07-20 10:1", "10:1"},
                                           LabelCase{"2022-07-20 ", ""}, LabelCase{"", ""}));

TEST(DrawChannelChart, NoRecordsChangesNothing) {
  SessionFixture f;
  f.session.display.value_fields[0] = "kept";
  core::DrawChannelChart(f.session, 0);
  EXPECT_EQ(f.session.display.chart.revision, 0u);
  EXPECT_EQ(f.session.display.value_fields[0], "kept");
}

TEST(EndOfFile, SelectsChannelZeroAndShowsNavigatorRecord) {
  SessionFixture f;
  DecodeRecords(f, 5);
  core::SetNavigatorValue(f.session, 3);
  core::Option1_Click(f.session, 9);
  f.platform.busy_pointer = true;
  core::ShowChannelZeroAfterFile(f.session);
  EXPECT_FALSE(f.platform.busy_pointer);
  EXPECT_EQ(f.session.selected_channel, 0);
  EXPECT_EQ(f.session.display.checked_button, 0);
  EXPECT_EQ(f.session.display.value_fields[4], "3");
  EXPECT_EQ(f.session.display.record_counter, "#3 / 5");
}

}  // namespace
