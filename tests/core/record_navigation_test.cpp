#include "core/record_navigation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core/channel_selection.hpp"
#include "core/go_to.hpp"
#include "core/view_choices.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using core::NavigationStep;
using core::SatelliteFilter;
using test_support::DecodePass;

// 30 records; every third one (3, 6, ..., 30) is ORVANIX's, the others PELIKO-5's. Record n is
// received n minutes after 10:00 and holds n in channel 4.
struct Records : test_support::SessionFixture {
  explicit Records(int count = 30) {
    std::vector<test_support::PassBeacon> beacons;
    for (int n = 1; n <= count; ++n) {
      char stamp[40];
      std::snprintf(stamp, sizeof stamp, "2022-07-20 %02d:%02d:00.000 UTC", 10 + n / 60, n % 60);
      beacons.push_back({n % 3 == 0 ? "TK9WMB" : "TK9WMA", stamp, n});
    }
    DecodePass(session, beacons);
    core::SelectChannel(session, 4);
  }
  int At() const { return session.display.navigator.value; }
};

struct StepCase {
  SatelliteFilter filter;
  int from;
  NavigationStep step;
  int to;
};

class StepNavigator : public testing::TestWithParam<StepCase> {};

TEST_P(StepNavigator, MovesThroughTheShownRecords) {
  Records f;
  f.session.display.satellite_filter = GetParam().filter;
  f.session.display.navigator.value = GetParam().from;
  core::ShowNavigatorRecord(f.session);
  core::StepNavigator(f.session, GetParam().step);
  EXPECT_EQ(f.At(), GetParam().to);
  // The grid and the counter show where the navigator went.
  EXPECT_EQ(f.session.display.record_counter, "#" + std::to_string(GetParam().to) + " / 30");
  EXPECT_EQ(f.session.display.value_fields[4], std::to_string(GetParam().to));
}

constexpr auto kBoth = SatelliteFilter::kBoth;
constexpr auto kPeliko = SatelliteFilter::kPeliko5;
constexpr auto kOrvanix = SatelliteFilter::kOrvanix;

INSTANTIATE_TEST_SUITE_P(
    Cases, StepNavigator,
    testing::Values(StepCase{kBoth, 5, NavigationStep::kNext, 6},
                    StepCase{kBoth, 5, NavigationStep::kPrevious, 4},
                    StepCase{kBoth, 5, NavigationStep::kPageForward, 15},
                    StepCase{kBoth, 15, NavigationStep::kPageBack, 5},
                    StepCase{kBoth, 25, NavigationStep::kPageForward, 30},  // stops at the last
                    StepCase{kBoth, 4, NavigationStep::kPageBack, 1},
                    StepCase{kBoth, 17, NavigationStep::kFirst, 1},
                    StepCase{kBoth, 17, NavigationStep::kLast, 30},
                    StepCase{kBoth, 30, NavigationStep::kNext, 30},  // nothing beyond
                    StepCase{kPeliko, 5, NavigationStep::kNext, 7},  // 6 is ORVANIX's
                    StepCase{kPeliko, 7, NavigationStep::kPrevious, 5},
                    StepCase{kPeliko, 1, NavigationStep::kPageForward, 16},  // ten of PELIKO-5
                    StepCase{kPeliko, 17, NavigationStep::kLast, 29},
                    StepCase{kOrvanix, 3, NavigationStep::kNext, 6},
                    StepCase{kOrvanix, 17, NavigationStep::kFirst, 3},
                    StepCase{kOrvanix, 4, NavigationStep::kNext, 6}));

TEST(MoveNavigatorTo, HiddenRecordGivesWayInTheDirectionOfTheMove) {
  Records f;
  f.session.display.satellite_filter = kPeliko;
  f.session.display.navigator.value = 1;
  core::MoveNavigatorTo(f.session, 6);  // forward onto ORVANIX's record
  EXPECT_EQ(f.At(), 7);
  core::MoveNavigatorTo(f.session, 3);  // backward
  EXPECT_EQ(f.At(), 2);
  core::MoveNavigatorTo(f.session, 30);  // nothing beyond: the one before
  EXPECT_EQ(f.At(), 29);
}

TEST(MoveNavigatorTo, WithoutRecordsTheScrollBarStillMovesAsItAlwaysDid) {
  test_support::SessionFixture f;
  core::MoveNavigatorTo(f.session, 5);
  EXPECT_EQ(f.session.display.navigator.value, 5);
  EXPECT_EQ(f.session.display.record_counter, "no records");
}

TEST(SatelliteFilter, ChartRowsAreTheShownSatellitesRecordsAndTheNavigatorFollows) {
  Records f;
  f.session.display.navigator.value = 9;  // ORVANIX's
  core::SetSatelliteFilter(f.session, kPeliko);
  const core::ChartDescription& chart = f.session.display.chart;
  EXPECT_EQ(chart.row_count, 20);
  EXPECT_EQ(chart.row_records.front(), 1);
  EXPECT_EQ(chart.row_records[2], 4);
  EXPECT_DOUBLE_EQ(chart.Value(2, 0), 4);
  EXPECT_EQ(f.At(), 10);
  EXPECT_EQ(f.session.display.value_fields[4], "10");

  core::SetSatelliteFilter(f.session, kOrvanix);
  EXPECT_EQ(f.session.display.chart.row_count, 10);
  EXPECT_EQ(f.session.display.chart.row_records.back(), 30);
  core::SetSatelliteFilter(f.session, kBoth);
  EXPECT_EQ(f.session.display.chart.row_count, 30);
  // The classic rule of the category axis holds for the rows shown.
  EXPECT_TRUE(f.session.display.chart.automatic_spacing);
}

TEST(SatelliteFilter, NewRecordsOfTheHiddenSatelliteAddNoRows) {
  Records f;
  core::SetSatelliteFilter(f.session, kOrvanix);
  DecodePass(f.session,
             {{"TK9WMA", "2022-07-20 11:00:00", 1}, {"TK9WMB", "2022-07-20 11:01:00", 2}});
  core::RedrawChart(f.session);
  const core::ChartDescription& chart = f.session.display.chart;
  EXPECT_EQ(chart.row_count, 11);
  EXPECT_EQ(chart.row_records.back(), 32);
  EXPECT_DOUBLE_EQ(chart.Value(10, 0), 2);
}

TEST(FollowNewest, NewRecordsMoveTheNavigatorUntilTheOperatorMovesAway) {
  Records f;
  core::FollowWhileConnected(f.session, true);
  DecodePass(f.session, {{"TK9WMA", "2022-07-20 11:00:00", 77}});
  core::RedrawChart(f.session);
  EXPECT_EQ(f.At(), 31);
  EXPECT_EQ(f.session.display.value_fields[4], "77");  // the fields show the newest, not record 1
  EXPECT_TRUE(f.session.display.chart.follow_newest);

  core::StepNavigator(f.session, NavigationStep::kPrevious);
  EXPECT_FALSE(f.session.display.follow_newest);
  DecodePass(f.session, {{"TK9WMA", "2022-07-20 11:01:00", 78}});
  core::RedrawChart(f.session);
  EXPECT_EQ(f.At(), 30);

  core::SetFollowNewest(f.session, true);
  EXPECT_EQ(f.At(), 32);
  EXPECT_EQ(f.session.display.value_fields[4], "78");
  core::FollowWhileConnected(f.session, false);
  EXPECT_FALSE(f.session.display.follow_newest);
}

TEST(FollowNewest, FollowsTheNewestOfTheShownSatellite) {
  Records f;
  core::SetSatelliteFilter(f.session, kOrvanix);
  core::FollowWhileConnected(f.session, true);
  DecodePass(f.session,
             {{"TK9WMB", "2022-07-20 11:00:00", 5}, {"TK9WMA", "2022-07-20 11:01:00", 6}});
  core::RedrawChart(f.session);
  EXPECT_EQ(f.At(), 31);
  EXPECT_TRUE(f.session.display.follow_newest);
}

struct GoToCase {
  const char* text;
  SatelliteFilter filter;
  int record;  // 0: refused
};

class GoTo : public testing::TestWithParam<GoToCase> {};

TEST_P(GoTo, FindsTheRecordOrSaysWhyNot) {
  Records f;
  f.session.display.satellite_filter = GetParam().filter;
  const core::GoToTarget target = core::FindGoToTarget(f.session, GetParam().text);
  EXPECT_EQ(target.record, GetParam().record) << target.reason;
  EXPECT_EQ(target.reason.empty(), GetParam().record != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GoTo,
    testing::Values(GoToCase{"12", kBoth, 12}, GoToCase{" #12 ", kBoth, 12},
                    GoToCase{"12", kPeliko, 0},  // ORVANIX's record
                    GoToCase{"0", kBoth, 0}, GoToCase{"31", kBoth, 0},
                    GoToCase{"2022-07-20 10:07", kBoth, 7},
                    GoToCase{"2022-07-20T10:07:40Z", kBoth, 8},   // nearer 10:08
                    GoToCase{"2022-07-20 10:06:10", kPeliko, 7},  // 10:06 is ORVANIX's
                    GoToCase{"2022-07-21", kBoth, 30},            // after all: the last
                    GoToCase{"yesterday", kBoth, 0}, GoToCase{"", kBoth, 0}));

}  // namespace

namespace {

struct CounterCase {
  int position;
  int maximum;
  int records;
  const char* text;
};

class RecordCounter : public testing::TestWithParam<CounterCase> {};

TEST_P(RecordCounter, NamesPositionAndTotalOrNoRecords) {
  EXPECT_EQ(core::RecordCounterText(GetParam().position, GetParam().maximum, GetParam().records),
            GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, RecordCounter,
    testing::Values(CounterCase{1, 0, 0, "no records"}, CounterCase{1, 32767, 0, "no records"},
                    CounterCase{5, 120, 120, "#5 / 120"},
                    CounterCase{1000000, 1000000, 1000000, "#1000000 / 1000000"}));

// What a view change does to the fields: whatever happens, they show the navigator's record,
// with its own satellite and sender. Records 3, 6, 9 ... are ORVANIX's.
enum class Change { kChannelChart, kGroupChart, kLiveFrame, kLiveFrames };

class RecordView : public testing::TestWithParam<std::tuple<Change, int>> {};

TEST_P(RecordView, FieldsAndLabelsStayWithTheNavigatorRecord) {
  const auto [change, at] = GetParam();
  Records f;
  core::MoveNavigatorTo(f.session, at);
  ASSERT_FALSE(f.session.display.follow_newest);
  const int before_count = f.session.RecordCount();
  switch (change) {
    case Change::kChannelChart:
      core::SelectChannel(f.session, 12);
      break;
    case Change::kGroupChart:
      core::SelectChannel(f.session, 7);  // a battery voltage: its group of three
      break;
    case Change::kLiveFrame:
    case Change::kLiveFrames:
      // A new beacon of the other satellite than the shown one arrives, then the chart redraw
      // a live frame brings.
      for (int k = 0; k < (change == Change::kLiveFrames ? 3 : 1); ++k) {
        test_support::DecodePass(f.session, {{at % 3 == 0 ? "TK9WMA" : "TK9WMB",
                                              "2022-07-20 12:00:00.000 UTC", 900 + k}});
        core::RedrawChart(f.session);
      }
      break;
  }
  const core::DisplayModel& d = f.session.display;
  EXPECT_EQ(f.At(), at);
  EXPECT_EQ(d.record_counter,
            "#" + std::to_string(at) + " / " + std::to_string(f.session.RecordCount()));
  EXPECT_GE(f.session.RecordCount(), before_count);
  EXPECT_EQ(d.value_fields[4], std::to_string(at));
  const char* source = at % 3 == 0 ? "TK9WMB" : "TK9WMA";
  EXPECT_EQ(d.satellite_name, at % 3 == 0 ? "ORVANIX" : "PELIKO-5");
  EXPECT_EQ(d.address_text.substr(0, 8), std::string(source) + "->");
  EXPECT_EQ(d.rx_time_label.find("12:00:00"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Changes, RecordView,
                         testing::Combine(testing::Values(Change::kChannelChart,
                                                          Change::kGroupChart, Change::kLiveFrame,
                                                          Change::kLiveFrames),
                                          testing::Values(4, 9, 30)));

}  // namespace
