#include "core/limit_watch.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using core::Level;

constexpr int kObdhTemperature = 0;

struct LevelCase {
  core::ChannelLimits limits;
  double value;
  Level level;
};

class LevelOf : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelOf, BoundsAreInsideAndMissingBoundsLimitNothing) {
  EXPECT_EQ(core::LevelOf(GetParam().limits, GetParam().value), GetParam().level)
      << GetParam().value;
}

const core::ChannelLimits kAll{-10, 0, 20, 40, 1};
const core::ChannelLimits kHighOnly{std::nullopt, std::nullopt, 20, 40, 1};
const core::ChannelLimits kRedOnly{-10, std::nullopt, std::nullopt, 40, 1};

INSTANTIATE_TEST_SUITE_P(
    Bounds, LevelOf,
    testing::Values(LevelCase{kAll, -10.5, Level::kRed}, LevelCase{kAll, -10, Level::kYellow},
                    LevelCase{kAll, -0.5, Level::kYellow}, LevelCase{kAll, 0, Level::kNormal},
                    LevelCase{kAll, 20, Level::kNormal}, LevelCase{kAll, 20.5, Level::kYellow},
                    LevelCase{kAll, 40, Level::kYellow}, LevelCase{kAll, 40.5, Level::kRed},
                    LevelCase{kHighOnly, -1e9, Level::kNormal},
                    LevelCase{kHighOnly, 41, Level::kRed}, LevelCase{kRedOnly, 39, Level::kNormal},
                    LevelCase{kRedOnly, -11, Level::kRed},
                    LevelCase{kAll, std::nan(""), Level::kNormal}));

core::ChannelValues Values(double obdh_temperature) {
  core::ChannelValues values;
  values[kObdhTemperature] = obdh_temperature;
  return values;
}

struct RunCase {
  const char* name;
  int persistence;
  std::vector<double> values;
  // (index of the beacon that completes it, from, to) for every change
  std::vector<std::tuple<int, Level, Level>> changes;
};

class Persistence : public testing::TestWithParam<RunCase> {};

TEST_P(Persistence, ALevelChangesAfterItsRunOfBeacons) {
  core::LimitTable table{};
  table[kObdhTemperature] =
      core::ChannelLimits{std::nullopt, std::nullopt, 20, 40, GetParam().persistence};
  core::LimitWatch watch(table);
  std::vector<std::tuple<int, Level, Level>> seen;
  for (std::size_t i = 0; i < GetParam().values.size(); ++i) {
    std::vector<core::LevelChange> changes;
    watch.Observe(core::Satellite::kPeliko5, Values(GetParam().values[i]), changes);
    for (const core::LevelChange& change : changes) {
      EXPECT_EQ(change.channel, kObdhTemperature);
      EXPECT_EQ(change.value, GetParam().values[i]);
      seen.emplace_back(static_cast<int>(i), change.from, change.to);
    }
  }
  EXPECT_EQ(seen, GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Persistence,
    testing::Values(
        RunCase{"FirstBeaconOutOfLimits", 1, {45, 45}, {{0, Level::kNormal, Level::kRed}}},
        RunCase{"UpAndDown",
                1,
                {10, 25, 45, 30, 10},
                {{1, Level::kNormal, Level::kYellow},
                 {2, Level::kYellow, Level::kRed},
                 {3, Level::kRed, Level::kYellow},
                 {4, Level::kYellow, Level::kNormal}}},
        RunCase{"OneStrayValueIsNoAlarm",
                2,
                {10, 25, 10, 25, 30},
                {{4, Level::kNormal, Level::kYellow}}},
        // A run of yellow then red: the red run alone counts towards red.
        RunCase{"RunRestartsAtEveryOtherLevel",
                3,
                {25, 45, 45, 45},
                {{3, Level::kNormal, Level::kRed}}},
        RunCase{"BackToNormalNeedsItsRunToo",
                2,
                {25, 25, 10, 25, 10, 10},
                {{1, Level::kNormal, Level::kYellow}, {5, Level::kYellow, Level::kNormal}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LimitWatch, EachSatelliteHasItsOwnLevels) {
  core::LimitTable table{};
  table[kObdhTemperature] = core::ChannelLimits{std::nullopt, std::nullopt, 20, 40, 1};
  core::LimitWatch watch(table);
  std::vector<core::LevelChange> changes;
  watch.Observe(core::Satellite::kPeliko5, Values(45), changes);
  watch.Observe(core::Satellite::kOrvanix, Values(10), changes);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(watch.LevelNow(core::Satellite::kPeliko5, kObdhTemperature), Level::kRed);
  EXPECT_EQ(watch.LevelNow(core::Satellite::kOrvanix, kObdhTemperature), Level::kNormal);
  EXPECT_EQ(watch.ChannelsOutOfLimits(core::Satellite::kPeliko5), 1);
  EXPECT_EQ(watch.ChannelsOutOfLimits(core::Satellite::kOrvanix), 0);
}

}  // namespace
