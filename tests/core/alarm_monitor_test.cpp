#include "core/alarm_monitor.hpp"

#include <gtest/gtest.h>

#include "core/session.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

// Records are looked at once each, in order, however often the monitor is asked.
TEST(AlarmMonitor, LooksAtEachNewRecordOnceAndStartsAfreshWithTheStore) {
  test_support::SessionFixture f;
  f.session.alarms.SetLimits(test_support::NumberResetsLimits());
  // DecodePass sets channel 4 (Number Resets) to each beacon's value.
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00.000", 1},
                                       {"TK9WMA", "2022-07-20 10:00:10.000", 3}});
  EXPECT_EQ(f.session.alarms.CatchUp(f.session), 1u);
  EXPECT_EQ(f.session.alarms.CatchUp(f.session), 0u);
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:20", 5}});
  ASSERT_EQ(f.session.alarms.CatchUp(f.session), 1u);
  const core::Alarm& red = f.session.alarms.Alarms().back();
  EXPECT_EQ(red.record, 3);
  EXPECT_EQ(core::AlarmLine(red, f.session.date_format),
            "ALARM 2022-07-20 10:00:20.000 UTC PELIKO-5 Number Resets 5: yellow -> red");
  EXPECT_EQ(f.session.alarms.ChannelsOutOfLimits(core::Satellite::kPeliko5), 1);

  core::ResetRecords(f.session);  // an open command: the levels start at normal again
  EXPECT_TRUE(f.session.alarms.Alarms().empty());
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 11:00:00", 5}});
  ASSERT_EQ(f.session.alarms.CatchUp(f.session), 1u);
  EXPECT_EQ(f.session.alarms.Alarms().back().change.from, core::Level::kNormal);
}

}  // namespace
