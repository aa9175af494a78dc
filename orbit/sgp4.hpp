#pragma once
// The SGP4/SDP4 propagator: mean elements of a two-line set in, position and velocity in the
// TEME frame out, as the revised Spacetrack Report #3 (Vallado, Crawford, Hujsak, Kelso, 2006)
// defines them. Orbits of 225 minutes and more take the deep-space branch (lunar and solar
// periodics, the 12-hour and one-day resonances).
//   ISS-like set, 0 minutes after epoch => {error 0, r = (...) km, v = (...) km/s}
//   a set whose eccentricity grows past 1 under drag => {error 1} from that time on
// Computing the constants once at construction and nothing but the propagation per call keeps
// a call at a few hundred nanoseconds, so pass searches can step through days freely.

#include <array>
#include <cstdint>

#include "orbit/two_line_elements.hpp"

namespace orbit {

// The gravity constants; WGS-72 is what the elements are fitted with.
enum class GravityModel : std::uint8_t { kWgs72, kWgs84 };

// kImproved is the report's recommended mode; kAfspc reproduces the operational sidereal time
// and node handling of the original programs.
enum class Sgp4Mode : std::uint8_t { kImproved, kAfspc };

// The report's error codes: 0 none, 1 mean eccentricity outside [-0.001, 1), 2 mean motion not
// positive, 3 perturbed eccentricity outside [0, 1], 4 negative semi-latus rectum, 5 sub-orbital
// epoch elements, 6 the satellite has decayed (radius below one earth radius). Code 5 keeps
// its number only: the report's initialisation sets it and its propagation to the epoch clears
// it again, so no propagation returns it (python3-sgp4 behaves the same).
enum class Sgp4Error : std::uint8_t {
  kNone = 0,
  kMeanEccentricity = 1,
  kMeanMotion = 2,
  kPerturbedEccentricity = 3,
  kSemiLatusRectum = 4,
  kSubOrbital = 5,
  kDecayed = 6,
};

using Vector3 = std::array<double, 3>;

struct TemeState {
  Sgp4Error error = Sgp4Error::kNone;
  Vector3 position_km{};  // meaningful for kNone and kDecayed
  Vector3 velocity_km_s{};
};

class Sgp4 final {
 public:
  explicit Sgp4(const OrbitalElements& elements, GravityModel gravity = GravityModel::kWgs72,
                Sgp4Mode mode = Sgp4Mode::kImproved);

  TemeState Propagate(double minutes_since_epoch) const;

  // Epoch as a Julian date in two parts (whole day and fraction) to keep the precision.
  double EpochJulianDay() const { return epoch_jd_; }
  double EpochJulianFraction() const { return epoch_jd_fraction_; }
  bool DeepSpace() const { return deep_space_; }
  // The error that propagating to the epoch itself gives (codes 1 to 6): such a set is useless.
  Sgp4Error EpochError() const { return epoch_error_; }

 private:
  struct Constants {
    double radius_km, xke, j2, j3oj2, j4;
  };
  struct MeanState {
    double eccentricity, inclination, node, perigee, mean_anomaly, mean_motion;
  };
  // Lunar-solar coefficients, shared by the long-period periodics and the secular rates.
  struct ThirdBody;
  // Changes of eccentricity, inclination, mean longitude, perigee and node from one body.
  struct Perturbation {
    double e, i, l, gh, h;
  };
  // One body's long-period amplitudes, in the report's order (e, i, l, perigee, node terms).
  struct PeriodicTerms {
    double e2, e3, i2, i3, l2, l3, l4, gh2, gh3, gh4, h2, h3;
    Perturbation At(double mean_anomaly, double eccentricity) const;
  };
  static PeriodicTerms PeriodicTermsOf(const ThirdBody& body, double body_eccentricity,
                                       double emsq);

  void InitialiseNearEarth(double sfour, double qzms24);
  void InitialiseDeepSpace(double epoch_1950);
  void DeepSecular(double t, MeanState& m) const;
  void DeepPeriodic(double t, MeanState& m) const;

  Constants k_{};
  Sgp4Mode mode_ = Sgp4Mode::kImproved;
  double epoch_jd_ = 0, epoch_jd_fraction_ = 0;
  bool deep_space_ = false, simple_drag_ = false;
  Sgp4Error epoch_error_ = Sgp4Error::kNone;

  // Epoch mean elements (radians, radians per minute).
  double ecco_ = 0, inclo_ = 0, nodeo_ = 0, argpo_ = 0, mo_ = 0, no_ = 0, bstar_ = 0;
  double gsto_ = 0;
  // Secular rates and drag coefficients.
  double mdot_ = 0, argpdot_ = 0, nodedot_ = 0, nodecf_ = 0, omgcof_ = 0, xmcof_ = 0;
  double cc1_ = 0, cc4_ = 0, cc5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0, t2cof_ = 0, t3cof_ = 0,
         t4cof_ = 0, t5cof_ = 0;
  double eta_ = 0, delmo_ = 0, sinmao_ = 0;
  // Short-period factors of the epoch inclination (the deep-space branch recomputes them).
  double aycof_ = 0, xlcof_ = 0, con41_ = 0, x1mth2_ = 0, x7thm1_ = 0;

  // Deep space: lunar-solar periodic amplitudes and the bodies' mean anomalies at epoch.
  PeriodicTerms solar_{}, lunar_{};
  double solar_phase_ = 0, lunar_phase_ = 0;
  // Deep space: secular rates of the third bodies and the resonance terms.
  double dedt_ = 0, didt_ = 0, dmdt_ = 0, dnodt_ = 0, domdt_ = 0;
  int resonance_ = 0;  // 0 none, 1 one-day (geosynchronous), 2 half-day (Molniya)
  double del1_ = 0, del2_ = 0, del3_ = 0;
  double d2201_ = 0, d2211_ = 0, d3210_ = 0, d3222_ = 0, d4410_ = 0, d4422_ = 0, d5220_ = 0,
         d5232_ = 0, d5421_ = 0, d5433_ = 0;
  double xfact_ = 0, xlamo_ = 0;
};

// Greenwich mean sidereal time (radians, [0, 2 pi)) of a UT1 Julian date, the IAU-82 formula
// the propagator and the earth-fixed frame share.
double GreenwichSiderealTime(double julian_day_ut1);

}  // namespace orbit
