// The propagator against python3-sgp4 on the verification sets of the revised Spacetrack
// Report #3: near-earth and deep-space orbits, both resonances, low inclinations (Lyddane),
// drag near decay and the hand-made sets that end in each error code.

#include "orbit/sgp4.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "tests/orbit/oracle_run.hpp"

namespace orbit {
namespace {

struct VerificationSet {
  std::string line1, line2;
};

std::vector<VerificationSet> ReadVerificationFile(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#' && line.find_first_not_of(" \r") != line.npos) {
      lines.push_back(line);
    }
  }
  std::vector<VerificationSet> sets;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    sets.push_back({lines[i], lines[i + 1].substr(0, 69)});
  }
  return sets;
}

double Distance(const Vector3& a, const Vector3& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The oracle's variants, in its order.
struct Variant {
  GravityModel gravity;
  Sgp4Mode mode;
};
constexpr Variant kVariants[] = {{GravityModel::kWgs72, Sgp4Mode::kImproved},
                                 {GravityModel::kWgs72, Sgp4Mode::kAfspc},
                                 {GravityModel::kWgs84, Sgp4Mode::kImproved}};

TEST(Sgp4, VerificationSetsAgreeWithTheOracleToAMetreAndAMillimetrePerSecond) {
  const orbit_test::OracleOutput oracle = orbit_test::RunOracle("sgp4_oracle.py");
  ASSERT_EQ(oracle.status, 0) << oracle.err;
  ASSERT_GT(oracle.rows.size(), 100u);
  const std::vector<VerificationSet> file = ReadVerificationFile(oracle.rows[0][0]);
  ASSERT_GE(file.size(), 30u) << oracle.rows[0][0];

  std::vector<std::vector<Sgp4>> propagators(std::size(kVariants));
  for (const VerificationSet& set : file) {
    const ElementLinesResult parsed =
        ParseElementLines(set.line1, set.line2, ChecksumRule::kIgnore);
    ASSERT_TRUE(parsed.elements) << set.line1 << ": " << parsed.reason;
    for (std::size_t v = 0; v < std::size(kVariants); ++v) {
      propagators[v].emplace_back(*parsed.elements, kVariants[v].gravity, kVariants[v].mode);
    }
  }
  double worst_position_m = 0, worst_velocity_mm_s = 0;
  std::set<int> errors_seen;
  std::set<bool> branches_seen;
  std::set<std::size_t> variants_seen;
  for (std::size_t row = 1; row < oracle.rows.size(); ++row) {
    std::vector<std::string> f = oracle.rows[row];
    ASSERT_EQ(f.size(), 10u);
    const std::size_t variant = std::stoul(f[0]);
    ASSERT_LT(variant, std::size(kVariants));
    variants_seen.insert(variant);
    f.erase(f.begin());
    const std::size_t index = std::stoul(f[0]);
    ASSERT_LT(index, file.size());
    const double minutes = std::stod(f[1]);
    const int error = std::stoi(f[2]);
    const Sgp4& sgp4 = propagators[variant][index];
    const TemeState state = sgp4.Propagate(minutes);
    SCOPED_TRACE(file[index].line1 + " at " + f[1] + " min, variant " + std::to_string(variant));
    ASSERT_EQ(static_cast<int>(state.error), error);
    errors_seen.insert(error);
    branches_seen.insert(sgp4.DeepSpace());
    if (error != 0) continue;
    const Vector3 r{std::stod(f[3]), std::stod(f[4]), std::stod(f[5])};
    const Vector3 v{std::stod(f[6]), std::stod(f[7]), std::stod(f[8])};
    const double position_m = Distance(state.position_km, r) * 1000;
    const double velocity_mm_s = Distance(state.velocity_km_s, v) * 1e6;
    EXPECT_LT(position_m, 1.0);
    EXPECT_LT(velocity_mm_s, 1.0);
    worst_position_m = std::max(worst_position_m, position_m);
    worst_velocity_mm_s = std::max(worst_velocity_mm_s, velocity_mm_s);
  }
  // The file must exercise what it is for: both branches and the error paths.
  EXPECT_EQ(branches_seen, (std::set<bool>{false, true}));
  EXPECT_EQ(variants_seen.size(), std::size(kVariants));
  EXPECT_GE(errors_seen.size(), 4u);
  std::cout << "worst difference: " << worst_position_m << " m, " << worst_velocity_mm_s
            << " mm/s\n";
}

}  // namespace
}  // namespace orbit
