// How fast the file sources read, headless and with the frame log kept: a capture of 100,000
// beacons with a timestamp frame before each (goal: 1,000,000 frames per second), and a SatNOGS
// export of 100,000 lines (goal: 500,000 lines per second). Each run reads the whole file into a
// freshly reset session, end-of-file actions (chart of channel 0 over all records) included.
//   build/bin/sources_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "sources/kiss_capture.hpp"
#include "sources/satnogs_csv.hpp"
#include "tests/support/fake_platform.hpp"
#include "tools/beacon_generator_files.hpp"

namespace {

constexpr int kCount = 100000;

struct Reader {
  test_support::FakePlatform platform;
  core::Session session{platform, core::RegionalDateFormat("C")};
  Reader() { core::InitChannels(session); }
};

const std::string& Capture(tools::TimestampStyle style) {
  static std::string text_stamps, numeric_stamps;
  std::string& capture = style == tools::TimestampStyle::kText ? text_stamps : numeric_stamps;
  if (capture.empty()) {
    tools::CaptureOptions options;
    options.beacons = kCount;
    options.timestamps = style;
    capture = tools::MakeCapture(options);
  }
  return capture;
}

const std::string& Export() {
  static const std::string text = [] {
    tools::ExportOptions options;
    options.lines = kCount;
    options.four_fields = true;
    options.crlf = true;
    options.repeat_percent = 2;
    return tools::MakeExport(options);
  }();
  return text;
}

// A file in the temporary folder, removed when the benchmark ends.
class TempFile final {
 public:
  TempFile(const std::string& name, const std::string& bytes)
      : path_((std::filesystem::temp_directory_path() / name).string()) {
    std::ofstream(path_, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

template <typename Read>
void RunReads(benchmark::State& state, Read read, std::int64_t items) {
  Reader reader;
  for (auto _ : state) {
    state.PauseTiming();
    core::ResetRecords(reader.session);
    state.ResumeTiming();
    read(reader.session);
  }
  state.SetItemsProcessed(state.iterations() * items);
  state.counters["records"] = reader.session.RecordCount();
  state.counters["log_MB"] =
      static_cast<double>(reader.session.display.frame_log.Text().size()) / 1e6;
}

void BM_ReadKissCaptureTextStamps(benchmark::State& state) {
  const std::string& capture = Capture(tools::TimestampStyle::kText);
  RunReads(
      state, [&](core::Session& s) { sources::ReadKissBytes(s, capture); }, kCount);
}

void BM_ReadKissCaptureNumericStamps(benchmark::State& state) {
  const std::string& capture = Capture(tools::TimestampStyle::kNumeric);
  RunReads(
      state, [&](core::Session& s) { sources::ReadKissBytes(s, capture); }, kCount);
}

void BM_ReadKissFile(benchmark::State& state) {
  const TempFile file("tlm-sources-bench.kss", Capture(tools::TimestampStyle::kText));
  RunReads(
      state, [&](core::Session& s) { sources::ReadKissFile(s, file.Path()); }, kCount);
}

void BM_ReadSatnogsText(benchmark::State& state) {
  const std::string& text = Export();
  RunReads(
      state, [&](core::Session& s) { sources::ReadSatnogsText(s, text); }, kCount);
}

void BM_ReadSatnogsCsv(benchmark::State& state) {
  const TempFile file("tlm-sources-bench.csv", Export());
  RunReads(
      state, [&](core::Session& s) { sources::ReadSatnogsCsv(s, file.Path()); }, kCount);
}

// The real SatNOGS DB export kept with the tests (4,425 lines, no beacon of ours among them),
// given CR LF line ends as the open command does.
void BM_ReadRealSatnogsExport(benchmark::State& state) {
  std::ifstream in(TLM_REAL_SATNOGS_EXPORT, std::ios::binary);
  std::string text;
  for (std::string line; std::getline(in, line);) text += line + "\r\n";
  if (text.empty()) {
    state.SkipWithError("export not found: " TLM_REAL_SATNOGS_EXPORT);
    return;
  }
  const auto lines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
  RunReads(
      state, [&](core::Session& s) { sources::ReadSatnogsText(s, text); }, lines);
}

}  // namespace

BENCHMARK(BM_ReadKissCaptureTextStamps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadKissCaptureNumericStamps)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadKissFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSatnogsText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSatnogsCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadRealSatnogsExport)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
