#include "orbit/earth_frame.hpp"

#include <cmath>
#include <numbers>

#include "orbit/iso_time.hpp"

namespace orbit {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kEquatorKm = 6378.137;
constexpr double kFlattening = 1 / 298.257223563;
constexpr double kEccentricitySquared = kFlattening * (2 - kFlattening);

}  // namespace

EarthFixedState TemeToEarthFixed(const TemeState& teme, double unix_seconds,
                                 double ut1_minus_utc_s) {
  const double angle =
      GreenwichSiderealTime(kUnixEpochJulianDay + (unix_seconds + ut1_minus_utc_s) / 86400.0);
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Vector3& r = teme.position_km;
  const Vector3& v = teme.velocity_km_s;
  EarthFixedState out;
  out.position_km = {c * r[0] + s * r[1], -s * r[0] + c * r[1], r[2]};
  // The frame turns under the satellite: subtract omega x r.
  out.velocity_km_s = {c * v[0] + s * v[1] + kEarthRotationRadPerS * out.position_km[1],
                       -s * v[0] + c * v[1] - kEarthRotationRadPerS * out.position_km[0], v[2]};
  return out;
}

Vector3 EarthFixedOf(const Geodetic& place) {
  const double phi = place.latitude_deg * kDegree;
  const double lambda = place.longitude_deg * kDegree;
  const double sin_phi = std::sin(phi);
  const double n = kEquatorKm / std::sqrt(1 - kEccentricitySquared * sin_phi * sin_phi);
  const double horizontal = (n + place.altitude_km) * std::cos(phi);
  return {horizontal * std::cos(lambda), horizontal * std::sin(lambda),
          (n * (1 - kEccentricitySquared) + place.altitude_km) * sin_phi};
}

Geodetic GeodeticOf(const Vector3& r) {
  const double p = std::hypot(r[0], r[1]);
  double phi = std::atan2(r[2], p * (1 - kEccentricitySquared));
  double height = 0;
  // The fixed-point form converges to well under a millimetre in a few rounds for any point
  // above the earth's core.
  for (int round = 0; round < 8; ++round) {
    const double sin_phi = std::sin(phi);
    const double n = kEquatorKm / std::sqrt(1 - kEccentricitySquared * sin_phi * sin_phi);
    const double cos_phi = std::cos(phi);
    height = std::fabs(cos_phi) > 1e-9 ? p / cos_phi - n
                                       : std::fabs(r[2]) - n * (1 - kEccentricitySquared);
    const double next = std::atan2(r[2], p * (1 - kEccentricitySquared * n / (n + height)));
    const bool settled = std::fabs(next - phi) < 1e-14;
    phi = next;
    if (settled) break;
  }
  return {phi / kDegree, std::atan2(r[1], r[0]) / kDegree, height};
}

}  // namespace orbit
