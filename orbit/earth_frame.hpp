#pragma once
// From the propagator's frame to the earth's: TEME (true equator, mean equinox of date) turned
// by the Greenwich mean sidereal time of the IAU-82 formula into earth-fixed coordinates, and
// earth-fixed coordinates to WGS-84 latitude, longitude and height and back.
//   TEME (6678, 0, 0) km at a sidereal time of 90 degrees  => earth-fixed (0, -6678, 0) km
//   earth-fixed (6378.137, 0, 0) km                         => 0 N, 0 E, 0 km
// Polar motion (at most about 15 m at the surface) is left out, as the oracles do; UT1 - UTC
// (under 0.9 s, that is up to about 400 m of the earth's turn at the equator) is an input that
// the station gives as 0 when it has nothing better.

#include "orbit/sgp4.hpp"

namespace orbit {

// The earth's rate of turn in radians per second (the sidereal rate of the IAU-82 formula).
constexpr double kEarthRotationRadPerS = 7.292115146706979e-5;

struct EarthFixedState {
  Vector3 position_km{};
  Vector3 velocity_km_s{};  // relative to the turning earth
};

// `unix_seconds` is UTC; `ut1_minus_utc_s` moves it to UT1 for the earth's angle.
EarthFixedState TemeToEarthFixed(const TemeState& teme, double unix_seconds,
                                 double ut1_minus_utc_s = 0);

struct Geodetic {
  double latitude_deg = 0;
  double longitude_deg = 0;  // -180 to 180, east positive
  double altitude_km = 0;    // above the WGS-84 ellipsoid
};

Vector3 EarthFixedOf(const Geodetic& place);
Geodetic GeodeticOf(const Vector3& earth_fixed_km);

}  // namespace orbit
