#include "settings/limits_file.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kObdhTemperature = 0;
constexpr int kBatteryVolt = 7;

TEST(ParseLimits, ReadsBoundsPersistenceAndEmptyBounds) {
  const settings::LimitsFile file = settings::ParseLimits(
      "# limits of the power channels\r\n"
      "OBDH Temperature = , , 20, 40\r\n"
      "\r\n"
      "battery volt = 3300, 3500.5, 4200, +4300, 3   # spoken of by its caption in any case\r\n");
  EXPECT_TRUE(file.notices.empty());
  ASSERT_TRUE(file.limits[kObdhTemperature].has_value());
  EXPECT_EQ(*file.limits[kObdhTemperature],
            (core::ChannelLimits{std::nullopt, std::nullopt, 20, 40, 1}));
  ASSERT_TRUE(file.limits[kBatteryVolt].has_value());
  EXPECT_EQ(*file.limits[kBatteryVolt], (core::ChannelLimits{3300, 3500.5, 4200, 4300, 3}));
  EXPECT_FALSE(file.limits[1].has_value());
}

struct BadLine {
  std::string line;
  std::string notice;  // what NoticeText says of it
};

class LimitsNotices : public testing::TestWithParam<BadLine> {};

TEST_P(LimitsNotices, ALineThatCannotBeReadIsNamedByItsNumberAndHasNoEffect) {
  const settings::LimitsFile file =
      settings::ParseLimits("PA Temp = , , 60, 80\n" + GetParam().line + "\n");
  ASSERT_EQ(file.notices.size(), 1u);
  EXPECT_EQ(settings::NoticeText(file.notices[0]), GetParam().notice);
  int with_limits = 0;
  for (const auto& limits : file.limits) with_limits += limits.has_value();
  EXPECT_EQ(with_limits, 1);  // PA Temp alone
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LimitsNotices,
    testing::Values(
        BadLine{"Battery Volt 3300",
                "line 2: no \"=\" in \"Battery Volt 3300\"; the line has no effect"},
        BadLine{"Batery Volt = 1, 2, 3, 4",
                "line 2: Batery Volt: is not the caption of a channel; the line has no effect"},
        BadLine{"Battery Volt = 1, 2, 3",
                "line 2: Battery Volt: \"1, 2, 3\" is not four bounds (red low, yellow low, yellow "
                "high, red high) and a persistence; the line has no effect"},
        BadLine{"Battery Volt = 1, 2, x, 4",
                "line 2: Battery Volt: \"x\" is not a number; the line has no effect"},
        // Such bounds would compare false with every value, or bound nothing: never an alarm.
        BadLine{"Battery Volt = nan, 2, 3, 4",
                "line 2: Battery Volt: \"nan\" is not a number; the line has no effect"},
        BadLine{"Battery Volt = 1, 2, 3, INF",
                "line 2: Battery Volt: \"INF\" is not a number; the line has no effect"},
        BadLine{"Battery Volt = -infinity, , , ",
                "line 2: Battery Volt: \"-infinity\" is not a number; the line has no effect"},
        BadLine{"Battery Volt = 1, 2, 3, 4, nan",
                "line 2: Battery Volt: \"nan\" is not a persistence (a whole number of beacons "
                "from 1); the line has no effect"},
        BadLine{"Battery Volt = 1, 2, 3, 4, 0",
                "line 2: Battery Volt: \"0\" is not a persistence (a whole number of beacons from "
                "1); the line has no effect"},
        BadLine{"Battery Volt = 1, 5, 3, 4",
                "line 2: Battery Volt: \"1, 5, 3, 4\" has bounds out of order (red low <= yellow "
                "low <= yellow high <= red high); the line has no effect"}));

}  // namespace
