// Predicted passes against skyfield's rise, culmination and set events.

#include "orbit/pass_prediction.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/orbit/oracle_run.hpp"

namespace orbit {
namespace {

const std::string kFixture = std::string(TLM_TEST_DATA) + "/orbit/two_satellites.tle";

struct PassCase {
  const char* what;
  Station station;
  double min_elevation_deg;
};

class PassesAgainstSkyfield : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassesAgainstSkyfield, AgreeWithinASecondAndFiveHundredthsOfADegree) {
  const ElementFile file = ReadElementFile(kFixture);
  ASSERT_EQ(file.sets.size(), 2u);
  const PassCase& c = GetParam();
  const StationView view(c.station);
  const double from = file.sets[0].EpochUnixSeconds() - 86400;
  const double to = from + 4 * 86400;
  const orbit_test::OracleOutput oracle = orbit_test::RunOracle(
      "skyfield_oracle.py",
      {"events", kFixture, std::to_string(c.station.latitude_deg),
       std::to_string(c.station.longitude_deg), std::to_string(c.station.altitude_m),
       std::to_string(c.min_elevation_deg), std::to_string(from), std::to_string(to)});
  ASSERT_EQ(oracle.status, 0) << oracle.err;

  double worst_s = 0, worst_deg = 0;
  for (const OrbitalElements& elements : file.sets) {
    SCOPED_TRACE(elements.name);
    // skyfield's whole passes: a rise, its culmination, its set.
    std::vector<std::array<std::vector<std::string>, 3>> expected;
    std::vector<std::vector<std::string>> events;
    for (const auto& row : oracle.rows) {
      if (row.size() == 6 && row[0] == elements.name) events.push_back(row);
    }
    for (std::size_t i = 0; i + 2 < events.size(); ++i) {
      if (events[i][1] == "0" && events[i + 1][1] == "1" && events[i + 2][1] == "2") {
        expected.push_back({events[i], events[i + 1], events[i + 2]});
        i += 2;
      }
    }
    ASSERT_GE(expected.size(), 8u);
    // The oracle's earth angle uses its UT1 - UTC; give ours the same to compare geometry.
    const double ut1_minus_utc = std::stod(expected[0][0][5]);
    const PassSearch found = PredictPasses(TrackedSatellite(elements), view, from, to,
                                           c.min_elevation_deg, ut1_minus_utc);
    ASSERT_EQ(found.error, Sgp4Error::kNone);
    // Ours may add a pass cut by the window's edges; each of skyfield's must be there.
    std::size_t matched = 0;
    for (const auto& pass : expected) {
      const double aos = std::stod(pass[0][2]);
      const auto it =
          std::find_if(found.passes.begin(), found.passes.end(),
                       [&](const PredictedPass& p) { return std::fabs(p.aos - aos) < 1; });
      ASSERT_NE(it, found.passes.end()) << "no pass at AOS " << pass[0][2];
      ++matched;
      const double seconds[] = {it->aos - aos, it->max_elevation_time - std::stod(pass[1][2]),
                                it->los - std::stod(pass[2][2])};
      for (double s : seconds) {
        EXPECT_LT(std::fabs(s), 1.0);
        worst_s = std::max(worst_s, std::fabs(s));
      }
      const double degrees[] = {it->max_elevation_deg - std::stod(pass[1][3]),
                                it->aos_azimuth_deg - std::stod(pass[0][4]),
                                it->los_azimuth_deg - std::stod(pass[2][4])};
      for (double d : degrees) {
        EXPECT_LT(std::fabs(d), 0.05);
        worst_deg = std::max(worst_deg, std::fabs(d));
      }
    }
    EXPECT_LE(found.passes.size(), matched + 2);
    for (std::size_t i = 0; i < found.passes.size(); ++i) {
      const PredictedPass& p = found.passes[i];
      EXPECT_LT(p.aos, p.max_elevation_time);
      EXPECT_LT(p.max_elevation_time, p.los);
      EXPECT_GE(p.max_elevation_deg, c.min_elevation_deg);
      if (i > 0) {
        EXPECT_GT(p.aos, found.passes[i - 1].los);
      }
    }
  }
  std::cout << "worst difference: " << worst_s << " s, " << worst_deg << " deg\n";
}

INSTANTIATE_TEST_SUITE_P(PassPrediction, PassesAgainstSkyfield,
                         ::testing::Values(PassCase{"MunichHorizon", {48.148, 11.567, 520}, 0},
                                           PassCase{
                                               "SantiagoTenDegrees", {-33.45, -70.66, 1500}, 10}),
                         [](const auto& info) { return std::string(info.param.what); });

// PELIKO-5 of the fixture over Munich, from its epoch.
class PelikoOverMunich : public ::testing::Test {
 protected:
  OrbitalElements elements_ = ReadElementFile(kFixture).sets.at(0);
  TrackedSatellite satellite_{elements_};
  StationView view_{Station{48.148, 11.567, 520}};
  double from_ = elements_.EpochUnixSeconds();
};

TEST_F(PelikoOverMunich, PassUnderWayAtTheStartKeepsItsRealAos) {
  const TrackedSatellite& satellite = satellite_;
  const StationView& view = view_;
  const PassSearch all = PredictPasses(satellite, view, from_, from_ + 86400, 0);
  ASSERT_GE(all.passes.size(), 2u);
  const PredictedPass& second = all.passes[1];
  const double middle = 0.5 * (second.aos + second.los);
  const PassSearch late = PredictPasses(satellite, view, middle, middle + 3600, 0);
  ASSERT_FALSE(late.passes.empty());
  EXPECT_NEAR(late.passes[0].aos, second.aos, 0.01);
  EXPECT_NEAR(late.passes[0].los, second.los, 0.01);
}

// Regression: a satellite that never sets kept the search waiting for its LOS for ever.
TEST(PassPrediction, GeostationarySatelliteOverheadHasNoPassesAndTheSearchEnds) {
  const OrbitalElements geostationary =
      *ParseElementLines("1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190",
                         "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891")
           .elements;
  const TrackedSatellite satellite(geostationary);
  const double from = satellite.EpochUnixSeconds();
  const StationView anywhere(Station{});
  const SkyPosition below = Observe(satellite, anywhere, from);
  ASSERT_EQ(below.error, Sgp4Error::kNone);
  const StationView under(Station{0, below.sub_point.longitude_deg, 0});
  ASSERT_GT(Observe(satellite, under, from).look.elevation_deg, 80);
  const PassSearch search = PredictPasses(satellite, under, from, from + 3 * 86400, 10);
  EXPECT_EQ(search.error, Sgp4Error::kNone);
  EXPECT_TRUE(search.passes.empty());
}

TEST_F(PelikoOverMunich, PassesRisingAfterTheSpanAreLeftOut) {
  const PassSearch day = PredictPasses(satellite_, view_, from_, from_ + 86400, 0);
  ASSERT_GE(day.passes.size(), 3u);
  // A span ending a second before the third AOS holds the first two passes only.
  const PassSearch shorter = PredictPasses(satellite_, view_, from_, day.passes[2].aos - 1, 0);
  ASSERT_EQ(shorter.passes.size(), 2u);
  EXPECT_NEAR(shorter.passes[1].los, day.passes[1].los, 0.01);
}

}  // namespace
}  // namespace orbit
