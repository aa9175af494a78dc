#include "orbit/pass_prediction.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbit {
namespace {

constexpr double kPrecisionS = 1e-3;
constexpr double kShortestStepS = 1;
constexpr double kLongestStepS = 600;
// How far back an AOS is looked for when the satellite is already up at the start, and how long
// a LOS is waited for: a satellite in view longer than this has no passes.
constexpr double kLongestPassS = 86400;

struct Sample {
  double time = 0;
  Sgp4Error error = Sgp4Error::kNone;
  LookAngles look;
  // The fastest the elevation can change here (degrees a second): the relative speed seen
  // across the range.
  double elevation_rate_bound = 0;
};

class Search final {
 public:
  Search(const TrackedSatellite& satellite, const StationView& station, double threshold,
         double ut1_minus_utc_s)
      : satellite_(satellite),
        station_(station),
        threshold_(threshold),
        ut1_minus_utc_s_(ut1_minus_utc_s) {}

  Sample At(double time) const {
    Sample s;
    s.time = time;
    const TemeState teme = satellite_.TemeAt(time);
    s.error = teme.error;
    if (teme.error != Sgp4Error::kNone) return s;
    const EarthFixedState fixed = TemeToEarthFixed(teme, time, ut1_minus_utc_s_);
    s.look = station_.Look(fixed);
    const Vector3& v = fixed.velocity_km_s;
    s.elevation_rate_bound = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / s.look.range_km *
                             180 / std::numbers::pi;
    return s;
  }

  bool Up(const Sample& s) const { return s.look.elevation_deg >= threshold_; }

  // Half the time the elevation needs, at its fastest, to reach the threshold.
  double StepFrom(const Sample& s) const {
    const double distance = std::fabs(s.look.elevation_deg - threshold_);
    return std::clamp(0.5 * distance / std::max(s.elevation_rate_bound, 1e-9), kShortestStepS,
                      kLongestStepS);
  }

  // The crossing between a sample below and one above (either order), to kPrecisionS.
  Sample Crossing(Sample a, Sample b) const {
    const bool a_up = Up(a);
    while (b.time - a.time > kPrecisionS) {
      const Sample mid = At(0.5 * (a.time + b.time));
      if (mid.error != Sgp4Error::kNone) return mid;
      (Up(mid) == a_up ? a : b) = mid;
    }
    return a_up ? a : b;  // the side in view
  }

  Sample Highest(double from, double to) const {
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = from, b = to;
    double c = b - ratio * (b - a), d = a + ratio * (b - a);
    Sample sc = At(c), sd = At(d);
    while (b - a > kPrecisionS) {
      if (sc.look.elevation_deg > sd.look.elevation_deg) {
        b = d;
        d = c;
        sd = sc;
        c = b - ratio * (b - a);
        sc = At(c);
      } else {
        a = c;
        c = d;
        sc = sd;
        d = a + ratio * (b - a);
        sd = At(d);
      }
    }
    return sc.look.elevation_deg > sd.look.elevation_deg ? sc : sd;
  }

 private:
  const TrackedSatellite& satellite_;
  const StationView& station_;
  double threshold_;
  double ut1_minus_utc_s_;
};

}  // namespace

PassSearch PredictPasses(const TrackedSatellite& satellite, const StationView& station, double from,
                         double to, double min_elevation_deg, double ut1_minus_utc_s) {
  const Search search(satellite, station, min_elevation_deg, ut1_minus_utc_s);
  PassSearch result;
  const auto failed = [&result](const Sample& s) {
    if (s.error == Sgp4Error::kNone) return false;
    result.error = s.error;
    result.error_time = s.time;
    return true;
  };

  Sample previous = search.At(from);
  if (failed(previous)) return result;
  // Under way at the start: walk back to the AOS.
  if (search.Up(previous)) {
    Sample earlier = previous;
    while (search.Up(earlier) && from - earlier.time < kLongestPassS) {
      earlier = search.At(earlier.time - search.StepFrom(earlier));
      if (failed(earlier)) return result;
    }
    if (!search.Up(earlier)) previous = earlier;
  }

  // The AOS sample of the pass under way, when one is. A satellite in view for longer than
  // kLongestPassS (a geostationary one) rises and sets nowhere: it has no passes, and the
  // search ends rather than waiting for its LOS.
  Sample aos;
  bool in_pass = search.Up(previous);
  bool aos_found = false;
  for (;;) {
    if (!in_pass && previous.time >= to) break;
    if (in_pass && previous.time >= std::max(to, aos.time) + kLongestPassS) break;
    const Sample next = search.At(previous.time + search.StepFrom(previous));
    if (failed(next)) break;
    if (search.Up(next) != search.Up(previous)) {
      const Sample edge = search.Crossing(previous, next);
      if (failed(edge)) break;
      if (!in_pass) {
        aos = edge;
        aos_found = true;
      } else if (aos_found && aos.time < to) {
        const Sample top = search.Highest(aos.time, edge.time);
        if (failed(top)) break;
        result.passes.push_back({aos.time, edge.time, top.time, top.look.elevation_deg,
                                 aos.look.azimuth_deg, edge.look.azimuth_deg});
      }
      in_pass = !in_pass;
    }
    previous = next;
  }
  return result;
}

}  // namespace orbit
