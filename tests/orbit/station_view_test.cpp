// The station's view against python3-skyfield (azimuth, elevation, range, range rate and the
// sub-point), and the geometry's own invariants.

#include "orbit/station_view.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/orbit/oracle_run.hpp"

namespace orbit {
namespace {

const std::string kFixture = std::string(TLM_TEST_DATA) + "/orbit/two_satellites.tle";

double AngleDifference(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

struct StationCase {
  const char* what;
  Station station;
};

class AgainstSkyfield : public ::testing::TestWithParam<StationCase> {};

TEST_P(AgainstSkyfield, LookAnglesAndSubPointAgreeToAHundredthOfADegreeAndTenMetres) {
  const ElementFile file = ReadElementFile(kFixture);
  ASSERT_EQ(file.sets.size(), 2u);
  std::map<std::string, TrackedSatellite> satellites;
  for (const OrbitalElements& e : file.sets) satellites.emplace(e.name, e);
  const StationView view(GetParam().station);

  // Three days from a day before the first epoch, every 7 minutes and 13 seconds: above and
  // below the horizon, both sides of each epoch.
  std::vector<std::string> arguments{"look", kFixture,
                                     std::to_string(GetParam().station.latitude_deg),
                                     std::to_string(GetParam().station.longitude_deg),
                                     std::to_string(GetParam().station.altitude_m)};
  const double start = file.sets[0].EpochUnixSeconds() - 86400;
  for (double t = start; t < start + 3 * 86400; t += 433) arguments.push_back(std::to_string(t));
  const orbit_test::OracleOutput oracle = orbit_test::RunOracle("skyfield_oracle.py", arguments);
  ASSERT_EQ(oracle.status, 0) << oracle.err;
  ASSERT_EQ(oracle.rows.size(), 2 * (arguments.size() - 5));

  double worst_angle = 0, worst_km = 0, worst_rate = 0;
  int above = 0;
  for (const std::vector<std::string>& f : oracle.rows) {
    ASSERT_EQ(f.size(), 10u);
    const double t = std::stod(f[1]);
    const SkyPosition p = Observe(satellites.at(f[0]), view, t, std::stod(f[2]));
    ASSERT_EQ(p.error, Sgp4Error::kNone);
    SCOPED_TRACE(f[0] + " at " + f[1]);
    const double angles[] = {
        p.look.elevation_deg - std::stod(f[4]), p.sub_point.latitude_deg - std::stod(f[7]),
        AngleDifference(p.sub_point.longitude_deg, std::stod(f[8])),
        // The azimuth of a satellite nearly overhead is ill-defined.
        p.look.elevation_deg < 89 ? AngleDifference(p.look.azimuth_deg, std::stod(f[3])) : 0};
    for (double a : angles) {
      EXPECT_LT(std::fabs(a), 0.01);
      worst_angle = std::max(worst_angle, std::fabs(a));
    }
    for (double km :
         {p.look.range_km - std::stod(f[5]), p.sub_point.altitude_km - std::stod(f[9])}) {
      EXPECT_LT(std::fabs(km), 0.010);
      worst_km = std::max(worst_km, std::fabs(km));
    }
    const double rate = std::fabs(p.look.range_rate_km_s - std::stod(f[6]));
    EXPECT_LT(rate, 0.001);
    worst_rate = std::max(worst_rate, rate);
    if (p.look.elevation_deg > 0) ++above;
  }
  EXPECT_GT(above, 10);  // the table must hold passes, not only the far side of the earth
  std::cout << "worst difference: " << worst_angle << " deg, " << worst_km * 1000 << " m, "
            << worst_rate * 1000 << " m/s\n";
}

INSTANTIATE_TEST_SUITE_P(StationView, AgainstSkyfield,
                         ::testing::Values(StationCase{"Munich", {48.148, 11.567, 520}},
                                           StationCase{"Santiago", {-33.45, -70.66, 1500}},
                                           StationCase{"Svalbard", {78.23, 15.39, 450}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(StationView, SatelliteStraightAboveIsAtNinetyDegreesAndItsHeightAway) {
  const Station station{-33.45, -70.66, 1500};
  const StationView view(station);
  EarthFixedState satellite;
  satellite.position_km = EarthFixedOf({station.latitude_deg, station.longitude_deg, 551.5});
  const LookAngles look = view.Look(satellite);
  EXPECT_NEAR(look.elevation_deg, 90, 1e-6);
  EXPECT_NEAR(look.range_km, 550, 1e-6);
}

TEST(StationView, GeodeticRoundTripHoldsToAMillimetre) {
  for (const Geodetic place : {Geodetic{0, 0, 0}, Geodetic{89.99, -179.5, 35786},
                               Geodetic{-45.5, 120.25, 550.125}, Geodetic{60, 30, -0.5}}) {
    const Geodetic back = GeodeticOf(EarthFixedOf(place));
    EXPECT_NEAR(back.latitude_deg, place.latitude_deg, 1e-9);
    EXPECT_NEAR(back.longitude_deg, place.longitude_deg, 1e-9);
    EXPECT_NEAR(back.altitude_km, place.altitude_km, 1e-6);
  }
}

TEST(StationView, ApproachingSatelliteIsHeardHigher) {
  // 5 km/s on 435 MHz shifts by 7.25 kHz: a sixtieth of a millionth of the frequency per m/s.
  EXPECT_NEAR(DopplerShiftHz(435.0e6, -5.0), 435.0e6 * 5.0 / 299792.458, 1e-6);
  EXPECT_GT(DopplerShiftHz(435.0e6, -5.0), 7250);
  EXPECT_LT(DopplerShiftHz(145.9e6, 3.0), 0);
}

}  // namespace
}  // namespace orbit
