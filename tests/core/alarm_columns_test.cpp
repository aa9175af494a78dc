#include "core/alarm_columns.hpp"

#include <gtest/gtest.h>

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

}  // namespace
