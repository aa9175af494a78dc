// The cost of one live frame in a session that already holds 100,000 records: stream assembly,
// un-KISSing, the log line, the decode, the redraw of the selected channel in the model and the
// append to the day's capture file. "FullChartRedraw" copies every row of the chart again, as a
// redraw without the chart's kept rows would, for comparison. "RecorderFrame" is the same frame
// in the headless recorder's session: the newest record alone, the log line printed and dropped.
// "ThreeSourcesFrame" is one beacon heard by three receivers, as the live client handles it: each
// copy assembled and looked up in the duplicate filter, the first one handled, the two others
// only counted; its time per beacon against RecorderFrame's is the price of the second and third
// receiver.
//   build/bin/live_bench

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "sources/duplicate_filter.hpp"
#include "sources/kiss_format.hpp"
#include "sources/live_frame_handler.hpp"
#include "sources/live_stream_assembler.hpp"
#include "tests/support/fake_platform.hpp"
#include "tools/beacon_builder.hpp"

namespace {

constexpr int kStoredRecords = 100000;

std::string RawFrame(std::mt19937& rng, std::uint32_t obc_time) {
  const std::vector<std::uint8_t> beacon =
      tools::MakeBeacon(tools::RandomBeaconFields(rng, obc_time));
  std::string raw;
  sources::AppendKissFrame(raw, 0x00, std::string(beacon.begin(), beacon.end()));
  return raw;
}

struct LiveSession {
  test_support::FakePlatform platform;
  core::Session session{platform, core::RegionalDateFormat("C")};
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "tlm-live-bench";
  std::vector<std::string> frames;

  LiveSession() {
    core::InitChannels(session);
    std::mt19937 rng(1);
    for (int i = 0; i < kStoredRecords; ++i) {
      session.frame_buffer.Store(1,
                                 tools::MakeBeacon(tools::RandomBeaconFields(rng, 1658311872 + i)));
      session.current_rx_time = "2022-07-20 10:11:12.005";
      core::DecodeFrame(session);
    }
    session.selected_channel = 7;
    core::SelectChannel(session, 7);
    for (int i = 0; i < 1000; ++i) frames.push_back(RawFrame(rng, 1658411872 + i));
    std::filesystem::create_directories(folder);
  }
  ~LiveSession() { std::filesystem::remove_all(folder); }
};

// Built once: filling 100,000 records takes longer than the measurement.
LiveSession& Shared() {
  static LiveSession live;
  return live;
}

void BM_LiveFrame(benchmark::State& state) {
  const bool full_chart_redraw = state.range(0) != 0;
  LiveSession& live = Shared();
  const std::string folder = live.folder.string();
  sources::KissStreamAssembler assembler;
  sources::LiveStreamState stream;
  std::vector<std::string> complete;
  std::size_t i = 0;
  for (auto _ : state) {
    if (full_chart_redraw) live.session.display.chart.filled_from = {};
    complete.clear();
    assembler.Feed(live.frames[i++ % live.frames.size()], complete);
    for (const std::string& raw : complete) {
      sources::HandleLiveFrame(live.session, raw, folder, stream);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["records_at_end"] = live.session.RecordCount();
}
BENCHMARK(BM_LiveFrame)->ArgName("FullChartRedraw")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RecorderFrame(benchmark::State& state) {
  LiveSession& live = Shared();
  test_support::FakePlatform platform;
  core::Session session{platform, core::RegionalDateFormat("C")};
  core::InitChannels(session);
  session.records.KeepNewestOnly();
  const std::string folder = (live.folder / "recorder").string();
  sources::KissStreamAssembler assembler;
  sources::LiveStreamState stream;
  std::vector<std::string> complete;
  std::size_t i = 0;
  for (auto _ : state) {
    complete.clear();
    assembler.Feed(live.frames[i++ % live.frames.size()], complete);
    for (const std::string& raw : complete) {
      sources::HandleLiveFrame(session, raw, folder, stream);
      session.display.frame_log.Clear();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_RecorderFrame)->Unit(benchmark::kMicrosecond);

void BM_ThreeSourcesFrame(benchmark::State& state) {
  constexpr std::size_t kSources = 3;
  LiveSession& live = Shared();
  test_support::FakePlatform platform;
  core::Session session{platform, core::RegionalDateFormat("C")};
  core::InitChannels(session);
  session.records.KeepNewestOnly();
  const std::string folder = (live.folder / "three").string();
  sources::KissStreamAssembler assemblers[kSources];
  sources::LiveStreamState stream;
  sources::DuplicateFilter duplicates(kSources);
  std::vector<std::string> complete;
  std::size_t i = 0;
  std::int64_t now_ms = 0;
  for (auto _ : state) {
    // Each lap over the frames comes after the filter's window, as the next pass would.
    if (++i % live.frames.size() == 0) now_ms += sources::DuplicateFilter::kWindow.count() + 1;
    const std::string& beacon = live.frames[i % live.frames.size()];
    ++now_ms;
    for (std::size_t source = 0; source < kSources; ++source) {
      complete.clear();
      assemblers[source].Feed(beacon, complete);
      for (const std::string& raw : complete) {
        const std::string text = sources::LiveFrameText(raw);
        if (!duplicates.Heard(text, source, now_ms).first) continue;
        stream.source_name = "127.0.0.1:8001";
        stream.log_source = true;
        sources::HandleLiveFrame(session, raw, folder, stream);
        session.display.frame_log.Clear();
      }
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.counters["unique"] = static_cast<double>(duplicates.Unique());
}
BENCHMARK(BM_ThreeSourcesFrame)->Unit(benchmark::kMicrosecond);

void BM_StreamAssembly(benchmark::State& state) {
  std::mt19937 rng(2);
  std::string wire;
  for (int i = 0; i < 1000; ++i) wire += RawFrame(rng, 1658311872 + i);
  const std::size_t read_size = static_cast<std::size_t>(state.range(0));
  sources::KissStreamAssembler assembler;
  std::vector<std::string> frames;
  for (auto _ : state) {
    for (std::size_t pos = 0; pos < wire.size(); pos += read_size) {
      frames.clear();
      assembler.Feed(std::string_view(wire).substr(pos, read_size), frames);
      benchmark::DoNotOptimize(frames.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * wire.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 1000));
}
BENCHMARK(BM_StreamAssembly)->ArgName("ReadSize")->Arg(100)->Arg(1500)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
