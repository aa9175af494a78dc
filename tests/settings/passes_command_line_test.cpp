#include "settings/passes_command_line.hpp"

#include <gtest/gtest.h>

#include "orbit/iso_time.hpp"

namespace {

struct PassesLineCase {
  const char* name;
  std::vector<std::string> args;
  std::string error;  // "" when the line is good
};

class PassesLine : public ::testing::TestWithParam<PassesLineCase> {};

TEST_P(PassesLine, IsReadOrRefusedWithItsReason) {
  EXPECT_EQ(settings::ParsePassesCommandLine(GetParam().args).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassesLine,
    ::testing::Values(
        PassesLineCase{"TleAlone", {"--tle", "a.tle"}, ""},
        // conf.ini's TLE_FILE may give the elements; the run says when neither does.
        PassesLineCase{"NoTle", {"--days", "2"}, ""},
        PassesLineCase{"ValueMissing", {"--tle"}, "--tle needs a value"},
        PassesLineCase{"UnknownOption", {"--tle", "a", "--csv"}, "unknown option --csv"},
        PassesLineCase{"StrayArgument", {"--tle", "a", "b.tle"}, "unexpected argument b.tle"},
        PassesLineCase{"DaysZero",
                       {"--tle", "a", "--days", "0"},
                       "--days needs a number of days (0.01 to 366)"},
        PassesLineCase{"DaysWord",
                       {"--tle", "a", "--days=week"},
                       "--days needs a number of days (0.01 to 366)"},
        PassesLineCase{"FromNotATime",
                       {"--tle", "a", "--from", "2026-13-01"},
                       "--from needs a UTC time such as 2026-12-15T10:00:00Z"},
        PassesLineCase{"LatitudeBeyondPole",
                       {"--tle", "a", "--location", "91,10"},
                       "--location needs LAT,LON or LAT,LON,ALT_M (degrees -90 to 90, -180 to "
                       "180; metres -500 to 9000)"},
        PassesLineCase{"LocationOneNumber",
                       {"--tle", "a", "--location", "48.1"},
                       "--location needs LAT,LON or LAT,LON,ALT_M (degrees -90 to 90, -180 to "
                       "180; metres -500 to 9000)"},
        PassesLineCase{"ElevationNinety",
                       {"--tle", "a", "--min-elevation", "90"},
                       "--min-elevation needs a number of degrees (0 to 89)"},
        PassesLineCase{"ConfigAndLocation",
                       {"--tle", "a", "--config", "c.ini", "--location", "1,2"},
                       "--config and --location exclude each other"},
        PassesLineCase{"HelpWinsOverMistakes", {"--bogus", "--help"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PassesLine, ValuesAreKept) {
  const settings::PassesCommandLine line = settings::ParsePassesCommandLine(
      {"--tle=s.tle", "--from", "2026-12-15T10:30Z", "--days", "7", "--location",
       "-33.45,-70.66,1500", "--min-elevation", "10.5", "--output-dir", "/tmp/o"});
  EXPECT_EQ(line.error, "");
  EXPECT_EQ(line.tle_path, "s.tle");
  EXPECT_EQ(line.from_unix, orbit::ReadIsoUtc("2026-12-15T10:30:00.000Z"));
  EXPECT_EQ(orbit::IsoUtcText(*line.from_unix), "2026-12-15T10:30:00.000Z");
  EXPECT_EQ(line.days, 7);
  ASSERT_TRUE(line.location);
  EXPECT_EQ(line.location->latitude_deg, -33.45);
  EXPECT_EQ(line.location->longitude_deg, -70.66);
  EXPECT_EQ(line.location->altitude_m, 1500);
  EXPECT_EQ(line.min_elevation_deg, 10.5);
  EXPECT_EQ(line.output_dir, "/tmp/o");
  EXPECT_EQ(
      settings::ParsePassesCommandLine({"--tle", "a", "--location", "1,2"}).location->altitude_m,
      0);
}

}  // namespace
