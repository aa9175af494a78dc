// Decoding and record display speed, and the memory a stored record costs.
//   build/bin/core_bench

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <random>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/quiet_platform.hpp"
#include "core/record_display.hpp"
#include "core/session.hpp"
#include "tools/beacon_builder.hpp"

namespace {

constexpr int kBeacons = 100000;

// Varied beacons: both satellites, on-board times a minute apart over many days.
std::vector<std::vector<std::uint8_t>> MakeBeacons() {
  std::mt19937 rng(42);
  std::vector<std::vector<std::uint8_t>> beacons;
  beacons.reserve(kBeacons);
  for (int i = 0; i < kBeacons; ++i) {
    beacons.push_back(tools::MakeBeacon(
        tools::RandomBeaconFields(rng, 1658311872u + 61u * static_cast<unsigned>(i))));
  }
  return beacons;
}

void Load(core::Session& session, const std::vector<std::uint8_t>& frame) {
  session.frame_buffer.Store(1, frame);
}

void DecodeAll(core::Session& session, const std::vector<std::vector<std::uint8_t>>& beacons) {
  for (const auto& beacon : beacons) {
    Load(session, beacon);
    core::DecodeFrame(session);
  }
}

// Steady state: the store already has its slots (a second open of an archive).
void BM_DecodeFrame(benchmark::State& state) {
  static const auto beacons = MakeBeacons();
  core::QuietPlatform platform;
  core::Session session(platform);
  session.current_rx_time = "2022-07-20 10:11:12.345 UTC";
  DecodeAll(session, beacons);
  for (auto _ : state) {
    core::ResetRecords(session);
    DecodeAll(session, beacons);
    benchmark::DoNotOptimize(session.RecordCount());
  }
  state.SetItemsProcessed(state.iterations() * kBeacons);
}
BENCHMARK(BM_DecodeFrame)->Unit(benchmark::kMillisecond);

// First fill: the store grows block by block while it decodes.
void BM_DecodeFrameIntoNewStore(benchmark::State& state) {
  static const auto beacons = MakeBeacons();
  core::QuietPlatform platform;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<core::Session>(platform);
    session->current_rx_time = "2022-07-20 10:11:12.345 UTC";
    state.ResumeTiming();
    DecodeAll(*session, beacons);
    benchmark::DoNotOptimize(session->RecordCount());
    state.PauseTiming();
    session.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBeacons);
}
BENCHMARK(BM_DecodeFrameIntoNewStore)->Unit(benchmark::kMillisecond);
void BM_ShowRecord(benchmark::State& state) {
  static const auto beacons = MakeBeacons();
  core::QuietPlatform platform;
  core::Session session(platform);
  core::InitChannels(session);
  DecodeAll(session, {beacons.begin(), beacons.begin() + 1000});
  int n = 0;
  for (auto _ : state) {
    core::ShowRecord(session, n % 1000 + 1);
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowRecord);

// Heap bytes held per stored record once 100,000 beacons are in the store, and the size of one.
void BM_MemoryPerRecord(benchmark::State& state) {
  static const auto beacons = MakeBeacons();
  core::QuietPlatform platform;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto session = std::make_unique<core::Session>(platform);
    session->current_rx_time = "2022-07-20 10:11:12.345 UTC";
    DecodeAll(*session, beacons);
    const std::size_t after = mallinfo2().uordblks;
    state.counters["bytes_per_record"] =
        static_cast<double>(after - before) / static_cast<double>(session->RecordCount());
    state.counters["sizeof_record"] = static_cast<double>(sizeof(core::TelemetryRecord));
  }
}
BENCHMARK(BM_MemoryPerRecord)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
