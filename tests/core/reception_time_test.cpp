#include "core/reception_time.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/chart_points.hpp"

namespace {

struct TimeCase {
  std::string text;
  std::optional<double> seconds;
};

class ReceptionSeconds : public testing::TestWithParam<TimeCase> {};

// 1658311872 is 2022-07-20 10:11:12 UTC.
TEST_P(ReceptionSeconds, ReadsEveryFormTheSourcesWrite) {
  const core::RegionalDateFormat c_locale("C");
  const std::optional<double> seconds = core::ReceptionSeconds(GetParam().text, c_locale);
  ASSERT_EQ(seconds.has_value(), GetParam().seconds.has_value()) << GetParam().text;
  if (seconds) {
    EXPECT_NEAR(*seconds, *GetParam().seconds, 1e-6) << GetParam().text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ReceptionSeconds,
    testing::Values(
        TimeCase{"2022-07-20 10:11:12.345", 1658311872.345},
        TimeCase{"2022-07-20 10:11:12.345 UTC", 1658311872.345},
        TimeCase{"2022-07-20 10:11:12", 1658311872.0},
        TimeCase{"2022-07-20T10:11:12.345Z", 1658311872.345},
        TimeCase{"2022-07-20 10:11", 1658311860.0}, TimeCase{"2022-07-20", 1658275200.0},
        TimeCase{"07/20/22 10:11:12.005 UTC", 1658311872.005},
        TimeCase{"07/20/22.500 UTC", 1658275200.5},  // midnight: the date alone
        TimeCase{"2022-12-31 23:59:59.999 UTC", 1672531199.999}, TimeCase{"", std::nullopt},
        TimeCase{"garbage", std::nullopt}, TimeCase{"2022-13-20 10:11:12", std::nullopt},
        TimeCase{"2022-07-20 25:11:12", std::nullopt},
        TimeCase{"2022-07-20 10:11:12 CEST", std::nullopt}, TimeCase{".005 UTC", std::nullopt}));

TEST(UtcText, RoundsToTheMillisecondAcrossASecondsEnd) {
  EXPECT_EQ(core::UtcText(1658311872.345), "2022-07-20 10:11:12.345 UTC");
  EXPECT_EQ(core::UtcText(1658311872.9996), "2022-07-20 10:11:13.000 UTC");
}

// The window shows one form whatever the source wrote; what reads as no time stays as written.
TEST(ReceptionText, EverySourceFormBecomesTheOneUtcForm) {
  const core::RegionalDateFormat c_locale("C");
  const std::pair<std::string, std::string> cases[] = {
      {"2022-07-20 10:11:12.345", "2022-07-20 10:11:12.345 UTC"},      // live client
      {"2022-07-20 10:11:12", "2022-07-20 10:11:12.000 UTC"},          // SatNOGS export
      {"07/20/22 10:11:12.005 UTC", "2022-07-20 10:11:12.005 UTC"},    // numeric timestamp frame
      {"2022-07-20T10:11:12.345Z", "2022-07-20 10:11:12.345 UTC"},     // ISO 8601
      {"2022-07-20 10:11:12.345 UTC", "2022-07-20 10:11:12.345 UTC"},  // text timestamp frame
      {"no time", "no time"},
      {"", ""},
  };
  for (const auto& [written, shown] : cases) {
    EXPECT_EQ(core::ReceptionText(written, c_locale), shown) << written;
  }
}

}  // namespace
