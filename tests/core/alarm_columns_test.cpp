#include "core/alarm_columns.hpp"

#include <gtest/gtest.h>

#include "core/limits_status.hpp"
#include "core/session.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

TEST(AlarmColumns, NameTimeSatelliteChannelValueAndBothLevels) {
  test_support::SessionFixture f;
  f.session.alarms.SetLimits(test_support::NumberResetsLimits());
  test_support::DecodePass(
      f.session, {{"TK9WMB", "2022-07-20 10:00:00", 5}, {"XX0XX", "2022-07-20 10:00:10.500", 3}});
  f.session.alarms.CatchUp(f.session);
  const std::vector<core::Alarm>& alarms = f.session.alarms.Alarms();
  ASSERT_EQ(alarms.size(), 2u);
  const core::AlarmRow red = {
      "2022-07-20 10:00:00.000 UTC", "ORVANIX", "Number Resets", "5", "normal", "red"};
  EXPECT_EQ(core::AlarmColumns(alarms[0], f.session.date_format), red);
  // A sender that is neither satellite is "other", as in the alarm lines.
  const core::AlarmRow other = {
      "2022-07-20 10:00:10.500 UTC", "other", "Number Resets", "3", "normal", "yellow"};
  EXPECT_EQ(core::AlarmColumns(alarms[1], f.session.date_format), other);
}

// Stale and fresh name a satellite, not a channel: what the rule saw stands in the value's place.
TEST(AlarmColumns, StaleAndFreshNameTheSilenceAndTheChange) {
  test_support::SessionFixture f;
  core::Alarm stale;
  stale.kind = core::AlarmKind::kStale;
  stale.rx_time = "2022-07-20 10:01:35.000";
  stale.change.satellite = core::Satellite::kPeliko5;
  stale.silent_seconds = 95;
  stale.period = 30;
  const core::AlarmRow stale_row = {"2022-07-20 10:01:35.000 UTC",      "PELIKO-5", "",
                                    "no beacon for 95 s (period 30 s)", "fresh",    "stale"};
  EXPECT_EQ(core::AlarmColumns(stale, f.session.date_format), stale_row);
  core::Alarm fresh = stale;
  fresh.kind = core::AlarmKind::kFresh;
  fresh.silent_seconds = 120;
  const core::AlarmRow fresh_row = {"2022-07-20 10:01:35.000 UTC", "PELIKO-5", "",
                                    "beacon after 120 s",          "stale",    "fresh"};
  EXPECT_EQ(core::AlarmColumns(fresh, f.session.date_format), fresh_row);
}

TEST(LimitsStatus, CountsTheChannelsOutOfLimitsOfEachSatelliteHeard) {
  test_support::SessionFixture f;
  f.session.alarms.CatchUp(f.session);
  EXPECT_EQ(core::LimitsStatus(f.session.alarms), "");  // no limits: nothing to say
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00", 5}});
  f.session.alarms.CatchUp(f.session);
  EXPECT_EQ(core::StatusLineWithLimits(f.session.alarms, "read"), "read");

  core::ResetRecords(f.session);
  f.session.alarms.SetLimits(test_support::NumberResetsLimits());
  f.session.alarms.CatchUp(f.session);
  EXPECT_EQ(core::LimitsStatus(f.session.alarms), "");  // none heard yet
  EXPECT_EQ(core::StatusLineWithLimits(f.session.alarms, "read"), "read");
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00", 5}});
  f.session.alarms.CatchUp(f.session);
  EXPECT_EQ(core::LimitsStatus(f.session.alarms), "PELIKO-5: 1 out of limits");
  test_support::DecodePass(
      f.session, {{"TK9WMB", "2022-07-20 10:00:05", 1}, {"TK9WMA", "2022-07-20 10:00:10", 1}});
  f.session.alarms.CatchUp(f.session);
  EXPECT_EQ(core::StatusLineWithLimits(f.session.alarms, "3 records read"),
            "PELIKO-5: 0 out of limits   ORVANIX: 0 out of limits   3 records read");

  core::ResetRecords(f.session);  // an open command starts afresh
  EXPECT_EQ(core::LimitsStatus(f.session.alarms), "");
}

}  // namespace
