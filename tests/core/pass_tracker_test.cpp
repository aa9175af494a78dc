#include "core/pass_tracker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kNumberResets = 4;
constexpr int kBatteryVolt = 7;
constexpr int kBeaconPeriod = 32;
constexpr double kStart = 1658311200;  // 2022-07-20 10:00:00 UTC

struct Beacon {
  double at;  // seconds after kStart
  double period;
  double resets = 0;
  double volt = 4000;
};

std::vector<core::PassSummary> Passes(const std::vector<Beacon>& beacons,
                                      core::Satellite satellite = core::Satellite::kPeliko5) {
  std::vector<core::PassSummary> passes;
  const auto keep = [&passes](const core::PassSummary& pass) { passes.push_back(pass); };
  core::PassTracker tracker;
  for (const Beacon& b : beacons) {
    core::ChannelValues values;
    values[kBeaconPeriod] = b.period;
    values[kNumberResets] = b.resets;
    values[kBatteryVolt] = b.volt;
    tracker.Observe(satellite, values, kStart + b.at, keep);
  }
  tracker.Finish(keep);
  return passes;
}

struct CompletenessCase {
  const char* name;
  std::vector<Beacon> beacons;
  long long heard;
  long long expected;
};

class PassCompleteness : public testing::TestWithParam<CompletenessCase> {};

TEST_P(PassCompleteness, ExpectedBeaconsFollowTheReportedPeriod) {
  const std::vector<core::PassSummary> passes = Passes(GetParam().beacons);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].beacons, GetParam().heard);
  EXPECT_EQ(passes[0].expected, GetParam().expected);
  EXPECT_DOUBLE_EQ(passes[0].Completeness(),
                   100.0 * static_cast<double>(GetParam().heard) / GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PassCompleteness,
    testing::Values(CompletenessCase{"Whole", {{0, 10}, {10, 10}, {20, 10}, {30, 10}}, 4, 4},
                    CompletenessCase{
                        "MissingInside", {{0, 10}, {10, 10}, {20, 10}, {50, 10}, {60, 10}}, 5, 7},
                    // Beacons lost before the first or after the last one heard are not told apart
                    // from the pass itself: the pass is what was heard.
                    CompletenessCase{"MissingAtTheEnds", {{30, 10}, {40, 10}, {50, 10}}, 3, 3},
                    // 0..30 every 10 s, then every 30 s from the beacon at 30 on (it reports 30).
                    CompletenessCase{"PeriodChangedWithinThePass",
                                     {{0, 10}, {10, 10}, {20, 10}, {30, 30}, {60, 30}, {120, 30}},
                                     6,
                                     7},
                    // A few seconds of jitter round to the beacons sent.
                    CompletenessCase{"Jitter", {{0, 10}, {11, 10}, {19, 10}, {41, 10}}, 4, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PassTracker, AGapOfTwentyMinutesStartsANewPass) {
  const std::vector<core::PassSummary> passes =
      Passes({{0, 10}, {10, 10}, {10 + 1199, 10}, {10 + 1199 + 1200, 10}, {10 + 1199 + 1210, 10}});
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].beacons, 3);
  EXPECT_DOUBLE_EQ(passes[0].start, kStart);
  EXPECT_DOUBLE_EQ(passes[0].end, kStart + 1209);
  EXPECT_EQ(passes[1].beacons, 2);
  EXPECT_DOUBLE_EQ(passes[1].start, kStart + 2409);
}

TEST(PassTracker, CountsResetsAndKeepsChannelStatistics) {
  const std::vector<core::PassSummary> passes =
      Passes({{0, 10, 5, 3900}, {10, 10, 5, 4100}, {20, 10, 7, 4000}, {30, 10, 8, 4200}});
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].resets, 3);
  const core::ChannelStats& volt = passes[0].channels[kBatteryVolt];
  EXPECT_EQ(volt.min, 3900);
  EXPECT_EQ(volt.max, 4200);
  EXPECT_DOUBLE_EQ(volt.Mean(), 4050);
}

// A pass names each receiver that heard it once, in the order they first did; the next pass
// starts with none, and a beacon without a receiver (read from a file) adds none.
TEST(PassTracker, PassNamesTheReceiversThatHeardIt) {
  std::vector<core::PassSummary> passes;
  const auto keep = [&passes](const core::PassSummary& pass) { passes.push_back(pass); };
  core::PassTracker tracker;
  core::ChannelValues values;
  values[kBeaconPeriod] = 10;
  const auto heard = [&](double at, const char* receiver) {
    tracker.Observe(core::Satellite::kPeliko5, values, kStart + at, keep, receiver);
  };
  heard(0, "127.0.0.1:8001");
  heard(10, "/dev/ttyUSB0");
  heard(20, "");
  heard(30, "127.0.0.1:8001");
  heard(3000, "");
  heard(3010, "/dev/ttyUSB0");
  heard(6000, "");
  tracker.Finish(keep);
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[0].sources, (std::vector<std::string>{"127.0.0.1:8001", "/dev/ttyUSB0"}));
  EXPECT_EQ(passes[1].sources, (std::vector<std::string>{"/dev/ttyUSB0"}));
  EXPECT_TRUE(passes[2].sources.empty());
}

TEST(PassTracker, SatellitesHaveTheirOwnPassesClosedInStartOrder) {
  std::vector<core::PassSummary> passes;
  const auto keep = [&passes](const core::PassSummary& pass) { passes.push_back(pass); };
  core::PassTracker tracker;
  core::ChannelValues values;
  values[kBeaconPeriod] = 10;
  tracker.Observe(core::Satellite::kOrvanix, values, kStart + 5, keep);
  tracker.Observe(core::Satellite::kPeliko5, values, kStart + 0, keep);
  tracker.Observe(core::Satellite::kOrvanix, values, kStart + 15, keep);
  tracker.CountAlarm(core::Satellite::kOrvanix);
  tracker.Finish(keep);
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0].satellite, core::Satellite::kPeliko5);
  EXPECT_EQ(passes[1].satellite, core::Satellite::kOrvanix);
  EXPECT_EQ(passes[1].beacons, 2);
  EXPECT_EQ(passes[1].alarms, 1);
  EXPECT_EQ(passes[0].alarms, 0);
}

}  // namespace
