// Export speed over an archive of 100,000 beacons: the CSV table's text, the whole "Write CSV
// File" command, and the headless batch conversion of a 100,000-beacon capture with --csv.
//   build/bin/exports_bench

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <streambuf>

#include "core/beacon_decoder.hpp"
#include "core/session.hpp"
#include "exports/csv_export.hpp"
#include "headless/batch_conversion.hpp"
#include "headless/console_platform.hpp"
#include "sources/kiss_format.hpp"
#include "tools/beacon_builder.hpp"

namespace {

constexpr int kBeacons = 100000;

class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

std::ostream& NullStream() {
  static NullBuffer buffer;
  static std::ostream stream(&buffer);
  return stream;
}

std::vector<std::vector<std::uint8_t>> Beacons() {
  std::mt19937 rng(42);
  std::vector<std::vector<std::uint8_t>> beacons;
  beacons.reserve(kBeacons);
  for (int i = 0; i < kBeacons; ++i) {
    beacons.push_back(tools::MakeBeacon(
        tools::RandomBeaconFields(rng, 1658311872u + 61u * static_cast<unsigned>(i))));
  }
  return beacons;
}

// A session holding 100,000 decoded records, as after opening a large archive.
struct ArchiveSession {
  headless::ConsolePlatform platform{NullStream()};
  core::Session session{platform};

  ArchiveSession() {
    core::InitChannels(session);
    session.current_rx_time = "2022-07-20 10:11:12.345 UTC";
    for (const auto& beacon : Beacons()) {
      session.frame_buffer.Store(1, beacon);
      core::DecodeFrame(session);
    }
  }
};

ArchiveSession& Archive() {
  static ArchiveSession archive;
  return archive;
}

std::filesystem::path BenchFolder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / "tlm-exports-bench";
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void BM_CsvTable(benchmark::State& state) {
  const core::Session& session = Archive().session;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string table = exports::CsvTable(session);
    bytes = table.size();
    benchmark::DoNotOptimize(table.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["records"] = session.RecordCount();
}
BENCHMARK(BM_CsvTable)->Unit(benchmark::kMillisecond);

void BM_WriteCSVFile(benchmark::State& state) {
  core::Session& session = Archive().session;
  session.current_path = (BenchFolder() / "archive.kss").string();
  for (auto _ : state) {
    if (exports::WriteCsvFile(session) != exports::ExportResult::kWritten) {
      state.SkipWithError(session.display.status_line.c_str());
      break;
    }
  }
}
BENCHMARK(BM_WriteCSVFile)->Unit(benchmark::kMillisecond);

// tlm-decoder --batch kiss CAPTURE --csv, without the process start.
void BM_BatchConversionKissCsv(benchmark::State& state) {
  const std::string capture = (BenchFolder() / "batch.kss").string();
  {
    std::string bytes;
    for (const auto& beacon : Beacons()) {
      sources::AppendTextTimestampFrame(bytes, "2022-07-20 10:11:12.345 UTC");
      sources::AppendKissFrame(
          bytes, 0x00,
          std::string_view(reinterpret_cast<const char*>(beacon.data()), beacon.size()));
    }
    std::ofstream(capture, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  for (auto _ : state) {
    if (headless::RunBatchConversion({"kiss", capture, "--csv"}, NullStream(), NullStream()) != 0) {
      state.SkipWithError("batch conversion failed");
      break;
    }
  }
}
BENCHMARK(BM_BatchConversionKissCsv)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
