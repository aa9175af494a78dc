#pragma once
// The sky as the station sees it: a satellite's azimuth, elevation, range and range rate from
// a place on the WGS-84 ellipsoid, and the Doppler shift that the range rate gives a downlink.
//   station 48 N 11 E 500 m, satellite straight above  => elevation 90, range = its height
//   range rate -5 km/s on 435 MHz                       => +7.25 kHz (approaching: higher)
// A tracked satellite is the propagator with its epoch in UTC seconds, so callers ask by time.

#include "orbit/earth_frame.hpp"
#include "orbit/sgp4.hpp"
#include "orbit/two_line_elements.hpp"

namespace orbit {

struct Station {
  double latitude_deg = 0;
  double longitude_deg = 0;
  double altitude_m = 0;
};

struct LookAngles {
  double azimuth_deg = 0;  // 0 north, 90 east
  double elevation_deg = 0;
  double range_km = 0;
  double range_rate_km_s = 0;  // positive when the satellite moves away
};

class StationView final {
 public:
  explicit StationView(const Station& station);
  LookAngles Look(const EarthFixedState& satellite) const;
  const Station& Place() const { return station_; }

 private:
  Station station_;
  Vector3 position_km_{};
  Vector3 east_{}, north_{}, up_{};
};

// The frequency heard minus the frequency sent, for a satellite sending on `downlink_hz`.
double DopplerShiftHz(double downlink_hz, double range_rate_km_s);

class TrackedSatellite final {
 public:
  explicit TrackedSatellite(const OrbitalElements& elements)
      : sgp4_(elements), epoch_unix_(elements.EpochUnixSeconds()) {}

  TemeState TemeAt(double unix_seconds) const {
    return sgp4_.Propagate((unix_seconds - epoch_unix_) / 60.0);
  }
  const Sgp4& Propagator() const { return sgp4_; }
  double EpochUnixSeconds() const { return epoch_unix_; }

 private:
  Sgp4 sgp4_;
  double epoch_unix_;
};

// Where a satellite is at one time: over which point of the earth and in which direction from
// the station; `error` other than kNone leaves the rest unset.
struct SkyPosition {
  Sgp4Error error = Sgp4Error::kNone;
  Geodetic sub_point;
  LookAngles look;
};

SkyPosition Observe(const TrackedSatellite& satellite, const StationView& station,
                    double unix_seconds, double ut1_minus_utc_s = 0);

}  // namespace orbit
