#include "orbit/station_view.hpp"

#include <cmath>
#include <numbers>

namespace orbit {
namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kLightKmPerS = 299792.458;

double Dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

StationView::StationView(const Station& station)
    : station_(station),
      position_km_(
          EarthFixedOf({station.latitude_deg, station.longitude_deg, station.altitude_m / 1000})) {
  const double phi = station.latitude_deg * kDegree;
  const double lambda = station.longitude_deg * kDegree;
  const double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(lambda), cl = std::cos(lambda);
  east_ = {-sl, cl, 0};
  north_ = {-sp * cl, -sp * sl, cp};
  up_ = {cp * cl, cp * sl, sp};
}

LookAngles StationView::Look(const EarthFixedState& satellite) const {
  const Vector3 d{satellite.position_km[0] - position_km_[0],
                  satellite.position_km[1] - position_km_[1],
                  satellite.position_km[2] - position_km_[2]};
  const double range = std::sqrt(Dot(d, d));
  LookAngles look;
  look.range_km = range;
  look.elevation_deg = std::asin(Dot(d, up_) / range) / kDegree;
  double azimuth = std::atan2(Dot(d, east_), Dot(d, north_)) / kDegree;
  if (azimuth < 0) azimuth += 360;
  look.azimuth_deg = azimuth;
  look.range_rate_km_s = Dot(d, satellite.velocity_km_s) / range;
  return look;
}

double DopplerShiftHz(double downlink_hz, double range_rate_km_s) {
  return -downlink_hz * range_rate_km_s / kLightKmPerS;
}

SkyPosition Observe(const TrackedSatellite& satellite, const StationView& station,
                    double unix_seconds, double ut1_minus_utc_s) {
  SkyPosition out;
  const TemeState teme = satellite.TemeAt(unix_seconds);
  out.error = teme.error;
  if (teme.error != Sgp4Error::kNone) return out;
  const EarthFixedState fixed = TemeToEarthFixed(teme, unix_seconds, ut1_minus_utc_s);
  out.sub_point = GeodeticOf(fixed.position_km);
  out.look = station.Look(fixed);
  return out;
}

}  // namespace orbit
