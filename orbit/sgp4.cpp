#include "orbit/sgp4.hpp"

#include <cmath>
#include <numbers>

namespace orbit {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDegree = kPi / 180;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr double kMinutesPerDay = 1440;
// Julian date of 1950 January 0.0, the origin of the deep-space theory's day count.
constexpr double kJulian1950 = 2433281.5;
// Earth rotation in radians per minute, the resonance terms' sidereal rate.
constexpr double kEarthRate = 4.37526908801129966e-3;
// A cosine this close to -1 is a retrograde equatorial orbit, where the long-period term's
// denominator would vanish.
constexpr double kNearMinusOne = 1.5e-12;

// Whole day count of a proleptic Gregorian date at 0h, as a Julian date.
double JulianDayAtMidnight(int year, int month, int day) {
  return 367.0 * year - std::floor(7 * (year + std::floor((month + 9) / 12.0)) * 0.25) +
         std::floor(275 * month / 9.0) + day + 1721013.5;
}

double Positive(double angle) { return angle < 0 ? angle + kTwoPi : angle; }

}  // namespace

double GreenwichSiderealTime(double julian_day_ut1) {
  const double centuries = (julian_day_ut1 - 2451545.0) / 36525.0;
  // Seconds of sidereal time, then 240 seconds per degree.
  const double seconds = -6.2e-6 * centuries * centuries * centuries +
                         0.093104 * centuries * centuries +
                         (876600.0 * 3600 + 8640184.812866) * centuries + 67310.54841;
  return Positive(std::fmod(seconds * kDegree / 240.0, kTwoPi));
}

Sgp4::Perturbation Sgp4::PeriodicTerms::At(double mean_anomaly, double eccentricity) const {
  const double zf = mean_anomaly + 2 * eccentricity * std::sin(mean_anomaly);
  const double sinzf = std::sin(zf);
  const double f2 = 0.5 * sinzf * sinzf - 0.25;
  const double f3 = -0.5 * sinzf * std::cos(zf);
  return {e2 * f2 + e3 * f3, i2 * f2 + i3 * f3, l2 * f2 + l3 * f3 + l4 * sinzf,
          gh2 * f2 + gh3 * f3 + gh4 * sinzf, h2 * f2 + h3 * f3};
}

struct Sgp4::ThirdBody {
  // Per body (sun first, moon second): the s and z coefficients of the report's dscom.
  double s1, s2, s3, s4, s5, s6, s7;
  double z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

Sgp4::Sgp4(const OrbitalElements& elements, GravityModel gravity, Sgp4Mode mode) : mode_(mode) {
  if (gravity == GravityModel::kWgs72) {
    const double mu = 398600.8;
    k_.radius_km = 6378.135;
    k_.xke = 60.0 / std::sqrt(k_.radius_km * k_.radius_km * k_.radius_km / mu);
    k_.j2 = 0.001082616;
    k_.j3oj2 = -0.00000253881 / k_.j2;
    k_.j4 = -0.00000165597;
  } else {
    const double mu = 398600.5;
    k_.radius_km = 6378.137;
    k_.xke = 60.0 / std::sqrt(k_.radius_km * k_.radius_km * k_.radius_km / mu);
    k_.j2 = 0.00108262998905;
    k_.j3oj2 = -0.00000253215306 / k_.j2;
    k_.j4 = -0.00000161098761;
  }

  // Epoch: the day of the year counts from 1.0 at January 1, 0h.
  epoch_jd_ = JulianDayAtMidnight(elements.epoch_year, 1, 1);
  const double whole_days = std::floor(elements.epoch_day);
  epoch_jd_ += whole_days - 1;
  epoch_jd_fraction_ = elements.epoch_day - whole_days;
  const double epoch_1950 = epoch_jd_ + epoch_jd_fraction_ - kJulian1950;

  const double rev_per_day = kTwoPi / kMinutesPerDay;
  ecco_ = elements.eccentricity;
  inclo_ = elements.inclination_deg * kDegree;
  nodeo_ = elements.raan_deg * kDegree;
  argpo_ = elements.arg_perigee_deg * kDegree;
  mo_ = elements.mean_anomaly_deg * kDegree;
  bstar_ = elements.bstar;
  const double no_kozai = elements.mean_motion_rev_day * rev_per_day;

  // Recover the original (Brouwer) mean motion and semi-major axis from the Kozai mean motion.
  const double eccsq = ecco_ * ecco_;
  const double omeosq = 1 - eccsq;
  const double rteosq = std::sqrt(omeosq);
  const double cosio = std::cos(inclo_);
  const double cosio2 = cosio * cosio;
  const double ak = std::pow(k_.xke / no_kozai, kTwoThirds);
  const double d1 = 0.75 * k_.j2 * (3 * cosio2 - 1) / (rteosq * omeosq);
  double del = d1 / (ak * ak);
  const double adel = ak * (1 - del * del - del * (1.0 / 3.0 + 134 * del * del / 81.0));
  del = d1 / (adel * adel);
  no_ = no_kozai / (1 + del);
  const double ao = std::pow(k_.xke / no_, kTwoThirds);
  const double sinio = std::sin(inclo_);
  const double po = ao * omeosq;
  const double con42 = 1 - 5 * cosio2;
  con41_ = -con42 - cosio2 - cosio2;
  const double posq = po * po;
  const double rp = ao * (1 - ecco_);

  if (mode_ == Sgp4Mode::kAfspc) {
    const double ts70 = epoch_1950 - 7305;
    const double ds70 = std::floor(ts70 + 1.0e-8);
    const double tfrac = ts70 - ds70;
    const double c1 = 1.72027916940703639e-2;
    gsto_ = Positive(std::fmod(1.7321343856509374 + c1 * ds70 + (c1 + kTwoPi) * tfrac +
                                   ts70 * ts70 * 5.07551419432269442e-15,
                               kTwoPi));
  } else {
    gsto_ = GreenwichSiderealTime(epoch_1950 + kJulian1950);
  }

  if (omeosq >= 0 || no_ >= 0) {
    // Perigees below 220 km drop the higher drag terms.
    simple_drag_ = rp < 220 / k_.radius_km + 1;
    // The atmosphere's density function: s and (q0 - s)^4 in earth radii, lowered for perigees
    // under 156 km.
    double sfour = 78 / k_.radius_km + 1;
    double qzms24 = std::pow((120 - 78) / k_.radius_km, 4);
    const double perigee_km = (rp - 1) * k_.radius_km;
    if (perigee_km < 156) {
      sfour = perigee_km < 98 ? 20 : perigee_km - 78;
      qzms24 = std::pow((120 - sfour) / k_.radius_km, 4);
      sfour = sfour / k_.radius_km + 1;
    }
    const double pinvsq = 1 / posq;
    const double tsi = 1 / (ao - sfour);
    eta_ = ao * ecco_ * tsi;
    const double etasq = eta_ * eta_;
    const double eeta = ecco_ * eta_;
    const double psisq = std::fabs(1 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * no_ *
                       (ao * (1 + 1.5 * etasq + eeta * (4 + etasq)) +
                        0.375 * k_.j2 * tsi / psisq * con41_ * (8 + 3 * etasq * (8 + etasq)));
    cc1_ = bstar_ * cc2;
    const double cc3 = ecco_ > 1.0e-4 ? -2 * coef * tsi * k_.j3oj2 * no_ * sinio / ecco_ : 0;
    x1mth2_ = 1 - cosio2;
    cc4_ = 2 * no_ * coef1 * ao * omeosq *
           (eta_ * (2 + 0.5 * etasq) + ecco_ * (0.5 + 2 * etasq) -
            k_.j2 * tsi / (ao * psisq) *
                (-3 * con41_ * (1 - 2 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                 0.75 * x1mth2_ * (2 * etasq - eeta * (1 + etasq)) * std::cos(2 * argpo_)));
    cc5_ = 2 * coef1 * ao * omeosq * (1 + 2.75 * (etasq + eeta) + eeta * etasq);
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * k_.j2 * pinvsq * no_;
    const double temp2 = 0.5 * temp1 * k_.j2 * pinvsq;
    const double temp3 = -0.46875 * k_.j4 * pinvsq * pinvsq * no_;
    mdot_ = no_ + 0.5 * temp1 * rteosq * con41_ +
            0.0625 * temp2 * rteosq * (13 - 78 * cosio2 + 137 * cosio4);
    argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7 - 114 * cosio2 + 395 * cosio4) +
               temp3 * (3 - 36 * cosio2 + 49 * cosio4);
    const double xhdot1 = -temp1 * cosio;
    nodedot_ = xhdot1 + (0.5 * temp2 * (4 - 19 * cosio2) + 2 * temp3 * (3 - 7 * cosio2)) * cosio;
    omgcof_ = bstar_ * cc3 * std::cos(argpo_);
    xmcof_ = ecco_ > 1.0e-4 ? -kTwoThirds * coef * bstar_ / eeta : 0;
    nodecf_ = 3.5 * omeosq * xhdot1 * cc1_;
    t2cof_ = 1.5 * cc1_;
    const double denominator = std::fabs(cosio + 1) > kNearMinusOne ? 1 + cosio : kNearMinusOne;
    xlcof_ = -0.25 * k_.j3oj2 * sinio * (3 + 5 * cosio) / denominator;
    aycof_ = -0.5 * k_.j3oj2 * sinio;
    const double delmotemp = 1 + eta_ * std::cos(mo_);
    delmo_ = delmotemp * delmotemp * delmotemp;
    sinmao_ = std::sin(mo_);
    x7thm1_ = 7 * cosio2 - 1;

    if (kTwoPi / no_ >= 225) {
      deep_space_ = true;
      simple_drag_ = true;
      InitialiseDeepSpace(epoch_1950);
    }
    if (!simple_drag_) {
      const double cc1sq = cc1_ * cc1_;
      d2_ = 4 * ao * tsi * cc1sq;
      const double temp = d2_ * tsi * cc1_ / 3;
      d3_ = (17 * ao + sfour) * temp;
      d4_ = 0.5 * temp * ao * tsi * (221 * ao + 31 * sfour) * cc1_;
      t3cof_ = d2_ + 2 * cc1sq;
      t4cof_ = 0.25 * (3 * d3_ + cc1_ * (12 * d2_ + 10 * cc1sq));
      t5cof_ = 0.2 * (3 * d4_ + 12 * cc1_ * d3_ + 6 * d2_ * d2_ + 15 * cc1sq * (2 * d2_ + cc1sq));
    }
  }
  epoch_error_ = Propagate(0).error;
}

Sgp4::PeriodicTerms Sgp4::PeriodicTermsOf(const ThirdBody& b, double body_eccentricity,
                                          double emsq) {
  return {2 * b.s1 * b.s6,
          2 * b.s1 * b.s7,
          2 * b.s2 * b.z12,
          2 * b.s2 * (b.z13 - b.z11),
          -2 * b.s3 * b.z2,
          -2 * b.s3 * (b.z3 - b.z1),
          -2 * b.s3 * (-21 - 9 * emsq) * body_eccentricity,
          2 * b.s4 * b.z32,
          2 * b.s4 * (b.z33 - b.z31),
          -18 * b.s4 * body_eccentricity,
          -2 * b.s2 * b.z22,
          -2 * b.s2 * (b.z23 - b.z21)};
}

void Sgp4::InitialiseDeepSpace(double epoch_1950) {
  constexpr double kSolarEccentricity = 0.01675, kLunarEccentricity = 0.05490;
  constexpr double kSolarMotion = 1.19459e-5, kLunarMotion = 1.5835218e-4;
  const double sinim = std::sin(inclo_), cosim = std::cos(inclo_);
  const double sinomm = std::sin(argpo_), cosomm = std::cos(argpo_);
  const double snodm = std::sin(nodeo_), cnodm = std::cos(nodeo_);
  const double em = ecco_;
  const double emsq = em * em;
  const double betasq = 1 - emsq;
  const double rtemsq = std::sqrt(betasq);

  // The moon's orbit at epoch, referred to the equator.
  const double day = epoch_1950 + 18261.5;
  const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
  const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
  const double zcosil = 0.91375164 - 0.03568096 * ctem;
  const double zsinil = std::sqrt(1 - zcosil * zcosil);
  const double zsinhl = 0.089683511 * stem / zsinil;
  const double zcoshl = std::sqrt(1 - zsinhl * zsinhl);
  const double gam = 5.8351514 + 0.0019443680 * day;
  double zx = 0.39785416 * stem / zsinil;
  const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
  zx = gam + std::atan2(zx, zy) - xnodce;

  struct Geometry {
    double cosg, sing, cosi, sini, cosh, sinh, strength;
  };
  const Geometry sun{0.1945905, -0.98088458, 0.91744867, 0.39785416, cnodm, snodm, 2.9864797e-6};
  const Geometry moon{std::cos(zx),
                      std::sin(zx),
                      zcosil,
                      zsinil,
                      zcoshl * cnodm + zsinhl * snodm,
                      snodm * zcoshl - cnodm * zsinhl,
                      4.7968065e-7};
  const auto coefficients = [&](const Geometry& g) {
    const double a1 = g.cosg * g.cosh + g.sing * g.cosi * g.sinh;
    const double a3 = -g.sing * g.cosh + g.cosg * g.cosi * g.sinh;
    const double a7 = -g.cosg * g.sinh + g.sing * g.cosi * g.cosh;
    const double a8 = g.sing * g.sini;
    const double a9 = g.sing * g.sinh + g.cosg * g.cosi * g.cosh;
    const double a10 = g.cosg * g.sini;
    const double a2 = cosim * a7 + sinim * a8;
    const double a4 = cosim * a9 + sinim * a10;
    const double a5 = -sinim * a7 + cosim * a8;
    const double a6 = -sinim * a9 + cosim * a10;
    const double x1 = a1 * cosomm + a2 * sinomm;
    const double x2 = a3 * cosomm + a4 * sinomm;
    const double x3 = -a1 * sinomm + a2 * cosomm;
    const double x4 = -a3 * sinomm + a4 * cosomm;
    const double x5 = a5 * sinomm;
    const double x6 = a6 * sinomm;
    const double x7 = a5 * cosomm;
    const double x8 = a6 * cosomm;
    ThirdBody b{};
    b.z31 = 12 * x1 * x1 - 3 * x3 * x3;
    b.z32 = 24 * x1 * x2 - 6 * x3 * x4;
    b.z33 = 12 * x2 * x2 - 3 * x4 * x4;
    b.z1 = 3 * (a1 * a1 + a2 * a2) + b.z31 * emsq;
    b.z2 = 6 * (a1 * a3 + a2 * a4) + b.z32 * emsq;
    b.z3 = 3 * (a3 * a3 + a4 * a4) + b.z33 * emsq;
    b.z11 = -6 * a1 * a5 + emsq * (-24 * x1 * x7 - 6 * x3 * x5);
    b.z12 = -6 * (a1 * a6 + a3 * a5) + emsq * (-24 * (x2 * x7 + x1 * x8) - 6 * (x3 * x6 + x4 * x5));
    b.z13 = -6 * a3 * a6 + emsq * (-24 * x2 * x8 - 6 * x4 * x6);
    b.z21 = 6 * a2 * a5 + emsq * (24 * x1 * x5 - 6 * x3 * x7);
    b.z22 = 6 * (a4 * a5 + a2 * a6) + emsq * (24 * (x2 * x5 + x1 * x6) - 6 * (x4 * x7 + x3 * x8));
    b.z23 = 6 * a4 * a6 + emsq * (24 * x2 * x6 - 6 * x4 * x8);
    b.z1 = 2 * b.z1 + betasq * b.z31;
    b.z2 = 2 * b.z2 + betasq * b.z32;
    b.z3 = 2 * b.z3 + betasq * b.z33;
    b.s3 = g.strength / no_;
    b.s2 = -0.5 * b.s3 / rtemsq;
    b.s4 = b.s3 * rtemsq;
    b.s1 = -15 * em * b.s4;
    b.s5 = x1 * x3 + x2 * x4;
    b.s6 = x2 * x3 + x1 * x4;
    b.s7 = x2 * x4 - x1 * x3;
    return b;
  };
  const ThirdBody s = coefficients(sun);
  const ThirdBody l = coefficients(moon);

  lunar_phase_ = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
  solar_phase_ = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);

  solar_ = PeriodicTermsOf(s, kSolarEccentricity, emsq);
  lunar_ = PeriodicTermsOf(l, kLunarEccentricity, emsq);

  // Secular rates from the sun and the moon; near the equator the node terms are left out.
  const bool equatorial = inclo_ < 5.2359877e-2 || inclo_ > kPi - 5.2359877e-2;
  const double ses = s.s1 * kSolarMotion * s.s5;
  const double sis = s.s2 * kSolarMotion * (s.z11 + s.z13);
  const double sls = -kSolarMotion * s.s3 * (s.z1 + s.z3 - 14 - 6 * emsq);
  const double sghs = s.s4 * kSolarMotion * (s.z31 + s.z33 - 6);
  double shs = equatorial ? 0 : -kSolarMotion * s.s2 * (s.z21 + s.z23);
  if (sinim != 0) shs /= sinim;
  const double sgs = sghs - cosim * shs;
  dedt_ = ses + l.s1 * kLunarMotion * l.s5;
  didt_ = sis + l.s2 * kLunarMotion * (l.z11 + l.z13);
  dmdt_ = sls - kLunarMotion * l.s3 * (l.z1 + l.z3 - 14 - 6 * emsq);
  const double sghl = l.s4 * kLunarMotion * (l.z31 + l.z33 - 6);
  const double shll = equatorial ? 0 : -kLunarMotion * l.s2 * (l.z21 + l.z23);
  domdt_ = sgs + sghl;
  dnodt_ = shs;
  if (sinim != 0) {
    domdt_ -= cosim / sinim * shll;
    dnodt_ += shll / sinim;
  }

  // Resonances: one revolution a day (geosynchronous), or two a day with a high eccentricity.
  if (no_ < 0.0052359877 && no_ > 0.0034906585) {
    resonance_ = 1;
  } else if (no_ >= 8.26e-3 && no_ <= 9.24e-3 && em >= 0.5) {
    resonance_ = 2;
  }
  if (resonance_ == 0) return;
  const double theta = std::fmod(gsto_, kTwoPi);
  const double aonv = std::pow(no_ / k_.xke, kTwoThirds);
  const double cosisq = cosim * cosim;
  if (resonance_ == 2) {
    const double eoc = em * emsq;
    const double g201 = -0.306 - (em - 0.64) * 0.440;
    double g211, g310, g322, g410, g422, g520, g533, g521, g532;
    if (em <= 0.65) {
      g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
      g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
      g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
      g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
      g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
      g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
    } else {
      g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
      g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
      g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
      g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
      g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
      g520 = em > 0.715 ? -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc
                        : 1464.74 - 4664.75 * em + 3763.64 * emsq;
    }
    if (em < 0.7) {
      g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
      g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
      g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
    } else {
      g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
      g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
      g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
    }
    const double sini2 = sinim * sinim;
    const double f220 = 0.75 * (1 + 2 * cosim + cosisq);
    const double f221 = 1.5 * sini2;
    const double f321 = 1.875 * sinim * (1 - 2 * cosim - 3 * cosisq);
    const double f322 = -1.875 * sinim * (1 + 2 * cosim - 3 * cosisq);
    const double f441 = 35 * sini2 * f220;
    const double f442 = 39.3750 * sini2 * sini2;
    const double f522 =
        9.84375 * sinim *
        (sini2 * (1 - 2 * cosim - 5 * cosisq) + 0.33333333 * (-2 + 4 * cosim + 6 * cosisq));
    const double f523 = sinim * (4.92187512 * sini2 * (-2 - 4 * cosim + 10 * cosisq) +
                                 6.56250012 * (1 + 2 * cosim - 3 * cosisq));
    const double f542 =
        29.53125 * sinim * (2 - 8 * cosim + cosisq * (-12 + 8 * cosim + 10 * cosisq));
    const double f543 =
        29.53125 * sinim * (-2 - 8 * cosim + cosisq * (12 + 8 * cosim - 10 * cosisq));
    double temp1 = 3 * no_ * no_ * aonv * aonv;
    double temp = temp1 * 1.7891679e-6;
    d2201_ = temp * f220 * g201;
    d2211_ = temp * f221 * g211;
    temp1 *= aonv;
    temp = temp1 * 3.7393792e-7;
    d3210_ = temp * f321 * g310;
    d3222_ = temp * f322 * g322;
    temp1 *= aonv;
    temp = 2 * temp1 * 7.3636953e-9;
    d4410_ = temp * f441 * g410;
    d4422_ = temp * f442 * g422;
    temp1 *= aonv;
    temp = temp1 * 1.1428639e-7;
    d5220_ = temp * f522 * g520;
    d5232_ = temp * f523 * g532;
    temp = 2 * temp1 * 2.1765803e-9;
    d5421_ = temp * f542 * g521;
    d5433_ = temp * f543 * g533;
    xlamo_ = std::fmod(mo_ + nodeo_ + nodeo_ - theta - theta, kTwoPi);
    xfact_ = mdot_ + dmdt_ + 2 * (nodedot_ + dnodt_ - kEarthRate) - no_;
  } else {
    const double g200 = 1 + emsq * (-2.5 + 0.8125 * emsq);
    const double g310 = 1 + 2 * emsq;
    const double g300 = 1 + emsq * (-6 + 6.60937 * emsq);
    const double f220 = 0.75 * (1 + cosim) * (1 + cosim);
    const double f311 = 0.9375 * sinim * sinim * (1 + 3 * cosim) - 0.75 * (1 + cosim);
    const double f330 = 1.875 * (1 + cosim) * (1 + cosim) * (1 + cosim);
    const double del = 3 * no_ * no_ * aonv * aonv;
    del2_ = 2 * del * f220 * g200 * 1.7891679e-6;
    del3_ = 3 * del * f330 * g300 * 2.2123015e-7 * aonv;
    del1_ = del * f311 * g310 * 2.1460748e-6 * aonv;
    xlamo_ = std::fmod(mo_ + nodeo_ + argpo_ - theta, kTwoPi);
    xfact_ = mdot_ + (argpdot_ + nodedot_) - kEarthRate + dmdt_ + domdt_ + dnodt_ - no_;
  }
}

// Secular effects of the sun and the moon, and the resonance integration from epoch to t in
// steps of half a day. Always integrating from epoch keeps the propagator free of state, so one
// object serves any order of times and any number of threads; the steps are the same ones a
// remembering integrator would take.
void Sgp4::DeepSecular(double t, MeanState& m) const {
  m.eccentricity += dedt_ * t;
  m.inclination += didt_ * t;
  m.perigee += domdt_ * t;
  m.node += dnodt_ * t;
  m.mean_anomaly += dmdt_ * t;
  if (resonance_ == 0) return;

  constexpr double kStep = 720, kHalfStepSquared = 259200;
  const double theta = std::fmod(gsto_ + t * kEarthRate, kTwoPi);
  const double step = t > 0 ? kStep : -kStep;
  double atime = 0, xli = xlamo_, xni = no_;
  double xndt = 0, xldot = 0, xnddt = 0, ft = 0;
  for (;;) {
    if (resonance_ != 2) {
      xndt = del1_ * std::sin(xli - 0.13130908) + del2_ * std::sin(2 * (xli - 2.8843198)) +
             del3_ * std::sin(3 * (xli - 0.37448087));
      xldot = xni + xfact_;
      xnddt = del1_ * std::cos(xli - 0.13130908) + 2 * del2_ * std::cos(2 * (xli - 2.8843198)) +
              3 * del3_ * std::cos(3 * (xli - 0.37448087));
      xnddt *= xldot;
    } else {
      constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998, g52 = 1.0508330,
                       g54 = 4.4108898;
      const double xomi = argpo_ + argpdot_ * atime;
      const double x2omi = xomi + xomi;
      const double x2li = xli + xli;
      xndt = d2201_ * std::sin(x2omi + xli - g22) + d2211_ * std::sin(xli - g22) +
             d3210_ * std::sin(xomi + xli - g32) + d3222_ * std::sin(-xomi + xli - g32) +
             d4410_ * std::sin(x2omi + x2li - g44) + d4422_ * std::sin(x2li - g44) +
             d5220_ * std::sin(xomi + xli - g52) + d5232_ * std::sin(-xomi + xli - g52) +
             d5421_ * std::sin(xomi + x2li - g54) + d5433_ * std::sin(-xomi + x2li - g54);
      xldot = xni + xfact_;
      xnddt = d2201_ * std::cos(x2omi + xli - g22) + d2211_ * std::cos(xli - g22) +
              d3210_ * std::cos(xomi + xli - g32) + d3222_ * std::cos(-xomi + xli - g32) +
              d5220_ * std::cos(xomi + xli - g52) + d5232_ * std::cos(-xomi + xli - g52) +
              2 * (d4410_ * std::cos(x2omi + x2li - g44) + d4422_ * std::cos(x2li - g44) +
                   d5421_ * std::cos(xomi + x2li - g54) + d5433_ * std::cos(-xomi + x2li - g54));
      xnddt *= xldot;
    }
    if (std::fabs(t - atime) < kStep) {
      ft = t - atime;
      break;
    }
    xli += xldot * step + xndt * kHalfStepSquared;
    xni += xndt * step + xnddt * kHalfStepSquared;
    atime += step;
  }
  m.mean_motion = xni + xndt * ft + xnddt * ft * ft * 0.5;
  const double xl = xli + xldot * ft + xndt * ft * ft * 0.5;
  m.mean_anomaly = resonance_ != 1 ? xl - 2 * m.node + 2 * theta : xl - m.node - m.perigee + theta;
}

// Long-period periodics of the sun and the moon at t, added to the osculating elements.
void Sgp4::DeepPeriodic(double t, MeanState& m) const {
  const Perturbation sun = solar_.At(solar_phase_ + 1.19459e-5 * t, 0.01675);
  const Perturbation moon = lunar_.At(lunar_phase_ + 1.5835218e-4 * t, 0.05490);
  const double pe = sun.e + moon.e;
  const double pinc = sun.i + moon.i;
  const double pl = sun.l + moon.l;
  double pgh = sun.gh + moon.gh;
  double ph = sun.h + moon.h;

  m.inclination += pinc;
  m.eccentricity += pe;
  const double sinip = std::sin(m.inclination);
  const double cosip = std::cos(m.inclination);
  if (m.inclination >= 0.2) {
    ph /= sinip;
    pgh -= cosip * ph;
    m.perigee += pgh;
    m.node += ph;
    m.mean_anomaly += pl;
    return;
  }
  // Low inclinations: Lyddane's form, which stays finite as the inclination goes to zero.
  const double sinop = std::sin(m.node);
  const double cosop = std::cos(m.node);
  double alfdp = sinip * sinop;
  double betdp = sinip * cosop;
  alfdp += ph * cosop + pinc * cosip * sinop;
  betdp += -ph * sinop + pinc * cosip * cosop;
  m.node = std::fmod(m.node, kTwoPi);
  if (m.node < 0 && mode_ == Sgp4Mode::kAfspc) m.node += kTwoPi;
  double xls = m.mean_anomaly + m.perigee + cosip * m.node;
  xls += pl + pgh - pinc * m.node * sinip;
  const double old_node = m.node;
  m.node = std::atan2(alfdp, betdp);
  if (m.node < 0 && mode_ == Sgp4Mode::kAfspc) m.node += kTwoPi;
  if (std::fabs(old_node - m.node) > kPi) m.node += m.node < old_node ? kTwoPi : -kTwoPi;
  m.mean_anomaly += pl;
  m.perigee = xls - m.mean_anomaly - cosip * m.node;
}

TemeState Sgp4::Propagate(double t) const {
  TemeState out;
  const auto fail = [&out](Sgp4Error error) {
    out.error = error;
    return out;
  };
  // Secular gravity and atmospheric drag.
  const double xmdf = mo_ + mdot_ * t;
  const double argpdf = argpo_ + argpdot_ * t;
  const double nodedf = nodeo_ + nodedot_ * t;
  const double t2 = t * t;
  MeanState m{ecco_, inclo_, nodedf + nodecf_ * t2, argpdf, xmdf, no_};
  double tempa = 1 - cc1_ * t;
  double tempe = bstar_ * cc4_ * t;
  double templ = t2cof_ * t2;
  if (!simple_drag_) {
    const double delomg = omgcof_ * t;
    const double delmtemp = 1 + eta_ * std::cos(xmdf);
    const double delm = xmcof_ * (delmtemp * delmtemp * delmtemp - delmo_);
    const double temp = delomg + delm;
    m.mean_anomaly = xmdf + temp;
    m.perigee = argpdf - temp;
    const double t3 = t2 * t;
    const double t4 = t3 * t;
    tempa -= d2_ * t2 + d3_ * t3 + d4_ * t4;
    tempe += bstar_ * cc5_ * (std::sin(m.mean_anomaly) - sinmao_);
    templ += t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
  }
  if (deep_space_) DeepSecular(t, m);
  if (m.mean_motion <= 0) return fail(Sgp4Error::kMeanMotion);
  const double am = std::pow(k_.xke / m.mean_motion, kTwoThirds) * tempa * tempa;
  const double nm = k_.xke / std::pow(am, 1.5);
  m.eccentricity -= tempe;
  if (m.eccentricity >= 1 || m.eccentricity < -0.001) return fail(Sgp4Error::kMeanEccentricity);
  if (m.eccentricity < 1.0e-6) m.eccentricity = 1.0e-6;
  m.mean_anomaly += no_ * templ;
  const double xlm = std::fmod(m.mean_anomaly + m.perigee + m.node, kTwoPi);
  m.node = std::fmod(m.node, kTwoPi);
  m.perigee = std::fmod(m.perigee, kTwoPi);
  m.mean_anomaly = std::fmod(xlm - m.perigee - m.node, kTwoPi);

  // Lunar-solar periodics.
  double aycof = aycof_, xlcof = xlcof_, con41 = con41_, x1mth2 = x1mth2_, x7thm1 = x7thm1_;
  if (deep_space_) {
    DeepPeriodic(t, m);
    if (m.inclination < 0) {
      m.inclination = -m.inclination;
      m.node += kPi;
      m.perigee -= kPi;
    }
    if (m.eccentricity < 0 || m.eccentricity > 1) return fail(Sgp4Error::kPerturbedEccentricity);
  }
  const double sinip = std::sin(m.inclination);
  const double cosip = std::cos(m.inclination);
  if (deep_space_) {
    aycof = -0.5 * k_.j3oj2 * sinip;
    const double denominator = std::fabs(cosip + 1) > kNearMinusOne ? 1 + cosip : kNearMinusOne;
    xlcof = -0.25 * k_.j3oj2 * sinip * (3 + 5 * cosip) / denominator;
  }

  // Long-period periodics.
  const double ep = m.eccentricity;
  const double axnl = ep * std::cos(m.perigee);
  double temp = 1 / (am * (1 - ep * ep));
  const double aynl = ep * std::sin(m.perigee) + temp * aycof;
  const double xl = m.mean_anomaly + m.perigee + m.node + temp * xlcof * axnl;

  // Kepler's equation in the equinoctial form, steps limited for high eccentricities.
  const double u = std::fmod(xl - m.node, kTwoPi);
  double eo1 = u, sineo1 = 0, coseo1 = 0;
  double tem5 = 9999.9;
  for (int iteration = 1; std::fabs(tem5) >= 1.0e-12 && iteration <= 10; ++iteration) {
    sineo1 = std::sin(eo1);
    coseo1 = std::cos(eo1);
    tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / (1 - coseo1 * axnl - sineo1 * aynl);
    if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0 ? 0.95 : -0.95;
    eo1 += tem5;
  }

  // Short-period periodics.
  const double ecose = axnl * coseo1 + aynl * sineo1;
  const double esine = axnl * sineo1 - aynl * coseo1;
  const double el2 = axnl * axnl + aynl * aynl;
  const double pl = am * (1 - el2);
  if (pl < 0) return fail(Sgp4Error::kSemiLatusRectum);
  const double rl = am * (1 - ecose);
  const double rdotl = std::sqrt(am) * esine / rl;
  const double rvdotl = std::sqrt(pl) / rl;
  const double betal = std::sqrt(1 - el2);
  temp = esine / (1 + betal);
  const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
  const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
  double su = std::atan2(sinu, cosu);
  const double sin2u = (cosu + cosu) * sinu;
  const double cos2u = 1 - 2 * sinu * sinu;
  temp = 1 / pl;
  const double temp1 = 0.5 * k_.j2 * temp;
  const double temp2 = temp1 * temp;
  if (deep_space_) {
    const double cosisq = cosip * cosip;
    con41 = 3 * cosisq - 1;
    x1mth2 = 1 - cosisq;
    x7thm1 = 7 * cosisq - 1;
  }
  const double mrt = rl * (1 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
  su -= 0.25 * temp2 * x7thm1 * sin2u;
  const double xnode = m.node + 1.5 * temp2 * cosip * sin2u;
  const double xinc = m.inclination + 1.5 * temp2 * cosip * sinip * cos2u;
  const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / k_.xke;
  const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / k_.xke;

  // Orientation vectors, then position and velocity.
  const double sinsu = std::sin(su), cossu = std::cos(su);
  const double snod = std::sin(xnode), cnod = std::cos(xnode);
  const double sini = std::sin(xinc), cosi = std::cos(xinc);
  const double xmx = -snod * cosi;
  const double xmy = cnod * cosi;
  const Vector3 uv{xmx * sinsu + cnod * cossu, xmy * sinsu + snod * cossu, sini * sinsu};
  const Vector3 vv{xmx * cossu - cnod * sinsu, xmy * cossu - snod * sinsu, sini * cossu};
  const double km_per_s = k_.radius_km * k_.xke / 60.0;
  for (int i = 0; i < 3; ++i) {
    out.position_km[i] = mrt * uv[i] * k_.radius_km;
    out.velocity_km_s[i] = (mvt * uv[i] + rvdot * vv[i]) * km_per_s;
  }
  if (mrt < 1) out.error = Sgp4Error::kDecayed;
  return out;
}

}  // namespace orbit
