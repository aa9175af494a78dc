// Orbit stage figures: one propagation (near-earth and deep-space sets), the station's view of
// one position, and seven days of passes of both satellites.

#include <benchmark/benchmark.h>

#include "orbit/pass_prediction.hpp"

namespace {

// The two sun-synchronous sets of tests/data/orbit/two_satellites.tle, and a Molniya orbit for
// the deep-space branch with its half-day resonance.
constexpr const char* kSets[][2] = {
    {"1 99901U 26001A   26340.50000000  .00001200  00000-0  61234-4 0  9990",
     "2 99901  97.5000 100.0000 0012000  90.0000 270.0000 15.10000000 10001"},
    {"1 99902U 26001B   26342.25000000  .00000800  00000-0  41234-4 0  9998",
     "2 99902  97.6000 110.0000 0010000 120.0000 240.0000 14.90000000 10000"},
    {"1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
     "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380"},
};

orbit::OrbitalElements Set(int index) {
  return *orbit::ParseElementLines(kSets[index][0], kSets[index][1]).elements;
}

void BM_PropagateNearEarth(benchmark::State& state) {
  const orbit::Sgp4 sgp4(Set(0));
  double minutes = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sgp4.Propagate(minutes));
    minutes += 0.5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PropagateNearEarth);

// Within a day of epoch, so the resonance integration takes at most two half-day steps.
void BM_PropagateDeepSpace(benchmark::State& state) {
  const orbit::Sgp4 sgp4(Set(2));
  double minutes = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sgp4.Propagate(minutes));
    minutes = minutes > 1440 ? 0 : minutes + 0.5;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PropagateDeepSpace);

void BM_LookFromStation(benchmark::State& state) {
  const orbit::TrackedSatellite satellite(Set(0));
  const orbit::StationView view(orbit::Station{48.148, 11.567, 520});
  double t = satellite.EpochUnixSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(orbit::Observe(satellite, view, t));
    t += 30;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookFromStation);

void BM_SevenDaysOfPassesBothSatellites(benchmark::State& state) {
  const orbit::TrackedSatellite satellites[] = {orbit::TrackedSatellite(Set(0)),
                                                orbit::TrackedSatellite(Set(1))};
  const orbit::StationView view(orbit::Station{48.148, 11.567, 520});
  const double from = satellites[0].EpochUnixSeconds();
  std::size_t passes = 0;
  for (auto _ : state) {
    passes = 0;
    for (const orbit::TrackedSatellite& satellite : satellites) {
      passes += orbit::PredictPasses(satellite, view, from, from + 7 * 86400, 0).passes.size();
    }
  }
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_SevenDaysOfPassesBothSatellites)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
