#include "orbit/two_line_elements.hpp"

#include <gtest/gtest.h>

#include <string>

#include "orbit/iso_time.hpp"

namespace orbit {
namespace {

const std::string kLine1 = "1 99901U 26001A   26340.50000000  .00001200  00000-0  61234-4 0  9990";
const std::string kLine2 = "2 99901  97.5000 100.0000 0012000  90.0000 270.0000 15.10000000 10001";

// A line with its checksum column recomputed, for fixtures that break a field, not the sum.
std::string Resummed(std::string line) {
  int sum = 0;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] >= '0' && line[i] <= '9') sum += line[i] - '0';
    if (line[i] == '-') ++sum;
  }
  line.back() = static_cast<char>('0' + sum % 10);
  return line;
}

std::string Replaced(std::string line, std::size_t column, const std::string& text) {
  return line.replace(column - 1, text.size(), text);
}

TEST(TwoLineElements, ThreeLineSetReadsEveryField) {
  const ElementFile file = ReadElementText("0 PELIKO-5\r\n" + kLine1 + "\r\n" + kLine2 + "\r\n");
  ASSERT_TRUE(file.notices.empty()) << NoticeText(file.notices[0]);
  ASSERT_EQ(file.sets.size(), 1u);
  const OrbitalElements& e = file.sets[0];
  EXPECT_EQ(e.name, "PELIKO-5");
  EXPECT_EQ(e.norad_id, 99901);
  EXPECT_EQ(e.designator, "26001A");
  EXPECT_EQ(e.epoch_year, 2026);
  EXPECT_DOUBLE_EQ(e.epoch_day, 340.5);
  EXPECT_DOUBLE_EQ(e.mean_motion_dot, 0.000012);
  EXPECT_DOUBLE_EQ(e.bstar, 0.61234e-4);
  EXPECT_DOUBLE_EQ(e.inclination_deg, 97.5);
  EXPECT_DOUBLE_EQ(e.raan_deg, 100);
  EXPECT_DOUBLE_EQ(e.eccentricity, 0.0012);
  EXPECT_DOUBLE_EQ(e.arg_perigee_deg, 90);
  EXPECT_DOUBLE_EQ(e.mean_anomaly_deg, 270);
  EXPECT_DOUBLE_EQ(e.mean_motion_rev_day, 15.1);
  EXPECT_EQ(e.revolution, 1000);
  EXPECT_EQ(IsoUtcText(e.EpochUnixSeconds()), "2026-12-06T12:00:00.000Z");
}

TEST(TwoLineElements, SetsWithAndWithoutNamesShareAFile) {
  const ElementFile file = ReadElementText(kLine1 + "\n" + kLine2 + "\n\nORVANIX\n" +
                                           Resummed(Replaced(kLine1, 3, "99902")) + "\n" +
                                           Resummed(Replaced(kLine2, 3, "99902")) + "\n");
  EXPECT_TRUE(file.notices.empty());
  ASSERT_EQ(file.sets.size(), 2u);
  EXPECT_EQ(file.sets[0].name, "");
  EXPECT_EQ(file.sets[1].name, "ORVANIX");
  EXPECT_EQ(file.sets[1].norad_id, 99902);
}

struct BadLineCase {
  const char* what;
  std::string text;
  int line;
  const char* reason;
};

class BadLine : public ::testing::TestWithParam<BadLineCase> {};

TEST_P(BadLine, IsANoticeWithItsLineNumberAndTheSetIsNotUsed) {
  const ElementFile file = ReadElementText(GetParam().text);
  EXPECT_TRUE(file.sets.empty());
  ASSERT_EQ(file.notices.size(), 1u);
  EXPECT_EQ(file.notices[0].line, GetParam().line);
  EXPECT_NE(file.notices[0].reason.find(GetParam().reason), std::string::npos)
      << file.notices[0].reason;
}

INSTANTIATE_TEST_SUITE_P(
    TwoLineElements, BadLine,
    ::testing::Values(
        BadLineCase{"wrong sum", "NAME\n" + kLine1 + "\n" + Replaced(kLine2, 10, "8") + "\n", 3,
                    "checksum is 0, the line says 1"},
        BadLineCase{"minus counts one", "\n" + Replaced(kLine1, 34, "-") + "\n" + kLine2, 2,
                    "checksum is 1, the line says 0"},
        BadLineCase{"inclination", kLine1 + "\n" + Resummed(Replaced(kLine2, 9, "190.5000")), 2,
                    "inclination outside 0 to 180"},
        BadLineCase{"eccentricity", kLine1 + "\n" + Resummed(Replaced(kLine2, 27, "00-2000")), 2,
                    "eccentricity unreadable"},
        BadLineCase{"mean motion", kLine1 + "\n" + Resummed(Replaced(kLine2, 53, " 0.00000000")), 2,
                    "mean motion outside 0 to 20"},
        BadLineCase{"epoch day", Resummed(Replaced(kLine1, 21, "000.50000000")) + "\n" + kLine2, 1,
                    "epoch day outside"},
        BadLineCase{"drag term", Resummed(Replaced(kLine1, 54, "6123x-4")) + "\n" + kLine2, 1,
                    "drag term unreadable"},
        BadLineCase{"catalogue numbers", kLine1 + "\n" + Resummed(Replaced(kLine2, 3, "99903")), 2,
                    "catalogue number differs"},
        BadLineCase{"truncated", kLine1 + "\n" + kLine2.substr(0, 60), 2, "60 columns"},
        BadLineCase{"line 1 alone", "X\n" + kLine1 + "\n", 2, "line 1 without its line 2"},
        BadLineCase{"line 2 alone", kLine2, 1, "line 2 without its line 1"},
        BadLineCase{"name alone", "\nPELIKO-5\n", 2, "name without element lines"}));

TEST(TwoLineElements, UnreadableFileSaysWhy) {
  const ElementFile file = ReadElementFile("/nonexistent/elements.tle");
  EXPECT_EQ(file.failure, "cannot open /nonexistent/elements.tle");
  EXPECT_TRUE(file.sets.empty());
}

struct MatchCase {
  std::string name;
  int norad_id;
  int peliko5, orvanix;
  core::Satellite expected;
};

class Match : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Match, BySettingThenByName) {
  OrbitalElements e;
  e.name = GetParam().name;
  e.norad_id = GetParam().norad_id;
  EXPECT_EQ(MatchSatellite(e, GetParam().peliko5, GetParam().orvanix), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TwoLineElements, Match,
    ::testing::Values(MatchCase{"", 99901, 99901, 99902, core::Satellite::kPeliko5},
                      MatchCase{"", 99902, 99901, 99902, core::Satellite::kOrvanix},
                      // The NORAD setting wins over a misleading name line.
                      MatchCase{"ORVANIX", 99901, 99901, 0, core::Satellite::kPeliko5},
                      MatchCase{"peliko 5", 12345, 0, 0, core::Satellite::kPeliko5},
                      MatchCase{"Orvanix", 12345, 99901, 0, core::Satellite::kOrvanix},
                      MatchCase{"PELIKO-50", 12345, 0, 0, core::Satellite::kUnknown},
                      MatchCase{"ISS (ZARYA)", 25544, 99901, 99902, core::Satellite::kUnknown}));

TEST(TwoLineElements, ElementsOlderThanFourteenDaysAreNamedInAWarning) {
  const OrbitalElements e = *ParseElementLines(kLine1, kLine2).elements;
  const double epoch = e.EpochUnixSeconds();
  EXPECT_FALSE(ElementAgeWarning(e, "PELIKO-5", epoch + 13.9 * 86400));
  EXPECT_FALSE(ElementAgeWarning(e, "PELIKO-5", epoch - 13.9 * 86400));
  EXPECT_EQ(ElementAgeWarning(e, "PELIKO-5", epoch + 15.5 * 86400),
            "elements of PELIKO-5 (NORAD 99901) are 15.5 days old at 2026-12-22T00:00:00.000Z");
}

}  // namespace
}  // namespace orbit
