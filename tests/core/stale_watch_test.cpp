#include "core/stale_watch.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/alarm_monitor.hpp"
#include "core/beacon_decoder.hpp"
#include "core/session.hpp"
#include "tests/support/session_fixture.hpp"
#include "tools/beacon_builder.hpp"

namespace {

using core::Satellite;

// One step on the fake clock: a beacon heard (with its period) or a check of the rule.
struct Step {
  std::int64_t at_ms = 0;
  std::optional<double> beacon_period;  // a beacon of PELIKO-5; none: a check
  bool connected = true;
};

struct StaleCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<core::StaleChange> expected;  // every change, in order
};

class StaleRule : public testing::TestWithParam<StaleCase> {};

TEST_P(StaleRule, GivesTheChangesOfTheSteps) {
  core::StaleWatch watch;
  std::vector<core::StaleChange> changes;
  for (const Step& step : GetParam().steps) {
    if (step.beacon_period) {
      if (auto fresh = watch.Heard(Satellite::kPeliko5, *step.beacon_period, step.at_ms)) {
        changes.push_back(*fresh);
      }
    } else {
      watch.Check(step.at_ms, step.connected, changes);
    }
  }
  EXPECT_EQ(changes, GetParam().expected);
}

constexpr std::int64_t kHour = 3600 * 1000;

int BeaconPeriodChannel() {
  for (int c = 0; c < core::kChannelCount; ++c) {
    if (core::kFieldTable[static_cast<std::size_t>(c)].caption == "Beacon Period") return c;
  }
  return -1;
}

const StaleCase kStaleCases[] = {
    {"ExactlyThreePeriodsIsNotStale", {{0, 30}, {90000, {}}}, {}},
    {"OneMillisecondMoreIsStale",
     {{0, 30}, {90000, {}}, {90001, {}}, {95000, {}}},
     {{Satellite::kPeliko5, true, 90.001, 30}}},
    {"FreshAgainAtTheNextBeacon",
     {{0, 30}, {95000, {}}, {120000, 30}, {150000, {}}},
     {{Satellite::kPeliko5, true, 95, 30}, {Satellite::kPeliko5, false, 120, 30}}},
    {"ALongerPeriodMovesTheTimeout",
     {{0, 30}, {10000, 60}, {100000, {}}, {190000, {}}, {190001, {}}},
     {{Satellite::kPeliko5, true, 180.001, 60}}},
    {"AShorterPeriodBringsItForward",
     {{0, 60}, {10000, 10}, {40001, {}}},
     {{Satellite::kPeliko5, true, 30.001, 10}}},
    {"NoPeriodKeepsTheOneBefore",
     {{0, 30}, {1000, 0}, {91001, {}}},
     {{Satellite::kPeliko5, true, 90.001, 30}}},
    {"NeverAPeriodIsNeverStale", {{0, 0}, {kHour / 2, {}}}, {}},
    {"DisconnectedSourceRaisesNothing",
     {{0, 30}, {95000, {}, false}, {96000, {}, true}},
     {{Satellite::kPeliko5, true, 96, 30}}},
    {"NotHeardForOverAnHourIsNotStale", {{0, 30}, {kHour + 1, {}}}, {}},
    {"HeardWithinTheHourIsStale", {{0, 30}, {kHour, {}}}, {{Satellite::kPeliko5, true, 3600, 30}}},
    {"NeverHeardIsNeverStale", {{95000, {}}}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StaleRule, testing::ValuesIn(kStaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The other satellite has its own silence: a stale PELIKO-5 leaves ORVANIX as it is.
TEST(StaleWatch, EachSatelliteHasItsOwnSilence) {
  core::StaleWatch watch;
  watch.Heard(Satellite::kPeliko5, 10, 0);
  watch.Heard(Satellite::kOrvanix, 60, 0);
  std::vector<core::StaleChange> changes;
  watch.Check(31000, true, changes);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].satellite, Satellite::kPeliko5);
  EXPECT_TRUE(watch.IsStale(Satellite::kPeliko5));
  EXPECT_FALSE(watch.IsStale(Satellite::kOrvanix));
}

// Stale and fresh changes are entries of the alarm list, with lines of their own.
TEST(AlarmMonitorStale, StaleAndFreshAreAlarmsWithTheirLines) {
  test_support::SessionFixture f;
  const auto decode = [&f](const char* rx_time) {
    tools::BeaconFields fields;
    fields.source = "TK9WMA";
    tools::SetChannel(fields, BeaconPeriodChannel(), 30);
    f.Load(fields);
    f.session.current_rx_time = rx_time;
    core::DecodeFrame(f.session);
  };
  // 2022-07-20 10:00:00 UTC
  constexpr std::int64_t kStart = 1658311200000;
  decode("2022-07-20 10:00:00.000");
  EXPECT_EQ(f.session.alarms.BeaconHeard(f.session, kStart), 0u);
  EXPECT_EQ(f.session.alarms.CheckStale(kStart + 90000, true), 0u);
  ASSERT_EQ(f.session.alarms.CheckStale(kStart + 95000, true), 1u);
  EXPECT_EQ(f.session.alarms.CheckStale(kStart + 96000, true), 0u);  // once, not every tick
  const core::Alarm stale = f.session.alarms.Alarms().back();
  EXPECT_EQ(stale.kind, core::AlarmKind::kStale);
  EXPECT_EQ(core::AlarmLine(stale, f.session.date_format),
            "STALE 2022-07-20 10:01:35.000 UTC PELIKO-5: no beacon for 95 s (period 30 s)");
  EXPECT_EQ(core::AlarmLevelText(stale), "stale");

  decode("2022-07-20 10:02:00.000");
  ASSERT_EQ(f.session.alarms.BeaconHeard(f.session, kStart + 120000), 1u);
  const core::Alarm fresh = f.session.alarms.Alarms().back();
  EXPECT_EQ(fresh.record, 2);
  EXPECT_EQ(core::AlarmLine(fresh, f.session.date_format),
            "FRESH 2022-07-20 10:02:00.000 UTC PELIKO-5: beacon after 120 s");
  EXPECT_FALSE(f.session.alarms.IsStale(Satellite::kPeliko5));
}

}  // namespace
