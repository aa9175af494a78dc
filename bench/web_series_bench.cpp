// /api/series answered whole (query read, points, JSON): over a day of beacons (8640, one every
// 10 s) and over 1,000,000 records with points=2000 from the records a window holds, and over a
// day capture for the recorder. "First" runs pay for what the answer keeps for the next one (the
// records' times read, the capture decoded); the others are the page's repeated requests.
//   build/bin/web_series_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/quiet_platform.hpp"
#include "core/session.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"
#include "sources/live_frame_handler.hpp"
#include "tools/beacon_builder.hpp"
#include "web/web_content.hpp"

namespace {

constexpr std::int64_t kStart = 1658275200000;  // 2022-07-20 00:00:00 UTC
constexpr std::int64_t kEvery = 10000;          // a beacon every 10 s
constexpr int kDayBeacons = 8640;

// Varied beacons of PELIKO-5, cycled through.
std::vector<std::vector<std::uint8_t>> Beacons() {
  std::mt19937 rng(42);
  std::vector<std::vector<std::uint8_t>> beacons;
  for (int i = 0; i < 256; ++i) {
    tools::BeaconFields fields = tools::RandomBeaconFields(rng, 1658275200u);
    fields.source = "TK9WMA";
    beacons.push_back(tools::MakeBeacon(fields));
  }
  return beacons;
}

struct Window {
  explicit Window(int records) {
    const auto beacons = Beacons();
    for (int i = 0; i < records; ++i) {
      session.frame_buffer.Store(1, beacons[static_cast<std::size_t>(i) % beacons.size()]);
      session.current_rx_time = sources::UtcStampText(kStart + kEvery * i);
      core::DecodeFrame(session);
    }
  }
  core::QuietPlatform platform;
  core::Session session{platform};
};

web::WebRequest Series(int records, int points) {
  return {"GET",
          "/api/series",
          {{"satellite", "PELIKO-5"},
           {"channel", "Battery Volt"},
           {"from", std::to_string(kStart)},
           {"to", std::to_string(kStart + kEvery * records)},
           {"points", std::to_string(points)}},
          ""};
}

void Run(benchmark::State& state, web::WebContent& content, const web::WebRequest& request) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const web::WebAnswer answer = content.Answer(request, kStart);
    if (answer.status != 200) state.SkipWithError(answer.body.c_str());
    bytes = answer.body.size();
    benchmark::DoNotOptimize(answer.body.data());
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

void BM_SeriesDay(benchmark::State& state) {
  static Window window(kDayBeacons);
  web::WebContent content(window.session, {}, "");
  Run(state, content, Series(kDayBeacons, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_SeriesDay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

constexpr int kMillion = 1000000;

// One store of a million records for both benchmarks (about 100 MB).
Window& Million() {
  static Window window(kMillion);
  return window;
}

void BM_SeriesMillion(benchmark::State& state) {
  web::WebContent content(Million().session, {}, "");
  Run(state, content, Series(kMillion, 2000));
}
BENCHMARK(BM_SeriesMillion)->Unit(benchmark::kMillisecond);

// A fresh content each time: the million reception times are read once before the answer.
void BM_SeriesMillionFirst(benchmark::State& state) {
  Window& window = Million();
  for (auto _ : state) {
    web::WebContent content(window.session, {}, "");
    benchmark::DoNotOptimize(content.Answer(Series(kMillion, 2000), kStart).body.data());
  }
}
BENCHMARK(BM_SeriesMillionFirst)->Unit(benchmark::kMillisecond)->Iterations(3);

// A day's capture of PELIKO-5 as the live client writes it, in a folder of its own.
struct CaptureDay {
  CaptureDay() {
    folder =
        std::filesystem::temp_directory_path() / ("web-series-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto beacons = Beacons();
    std::string bytes;
    for (int i = 0; i < kDayBeacons; ++i) {
      const auto& beacon = beacons[static_cast<std::size_t>(i) % beacons.size()];
      const std::string stamp = sources::UtcStampText(kStart + kEvery * i);
      sources::AppendTextTimestampFrame(bytes, stamp + " UTC");
      sources::AppendKissFrame(
          bytes, 0, std::string_view(reinterpret_cast<const char*>(beacon.data()), beacon.size()));
    }
    std::ofstream(
        sources::LiveCapturePath(folder.string(), sources::UtcStampText(kStart), "PELIKO-5"),
        std::ios::binary)
        << bytes;
  }
  ~CaptureDay() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  web::WebFacts Facts() const {
    web::WebFacts facts;
    facts.capture_folder = folder.string();
    facts.series_from_captures = true;
    return facts;
  }
  std::filesystem::path folder;
  core::QuietPlatform platform;
  core::Session session{platform};
};

void BM_CaptureSeriesDay(benchmark::State& state) {
  static CaptureDay day;
  web::WebContent content(day.session, day.Facts(), "");
  Run(state, content, Series(kDayBeacons, 1000));
}
BENCHMARK(BM_CaptureSeriesDay)->Unit(benchmark::kMillisecond);

// The first request of a day: the capture read and decoded.
void BM_CaptureSeriesDayFirst(benchmark::State& state) {
  static CaptureDay day;
  for (auto _ : state) {
    web::WebContent content(day.session, day.Facts(), "");
    benchmark::DoNotOptimize(content.Answer(Series(kDayBeacons, 1000), kStart).body.data());
  }
}
BENCHMARK(BM_CaptureSeriesDayFirst)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
