#include "tools/beacon_generator_files.hpp"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "core/field_readers.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"
#include "tools/beacon_builder.hpp"

namespace tools {

namespace {

// Receptions come `interval` seconds apart on average, and the satellite's clock runs a few
// seconds off the ground's.
class Pass final {
 public:
  Pass(std::uint32_t seed, std::int64_t start_seconds, int interval)
      : rng_(seed), utc_millis_(start_seconds * 1000), interval_(std::max(interval, 1)) {}

  std::mt19937& Rng() { return rng_; }
  std::int64_t UtcMillis() const { return utc_millis_; }

  BeaconFields NextBeacon() {
    const int drift = std::uniform_int_distribution<int>(-3, 3)(rng_);
    BeaconFields fields =
        RandomBeaconFields(rng_, static_cast<std::uint32_t>(utc_millis_ / 1000 + drift));
    return fields;
  }
  void Advance() {
    const int jitter_ms =
        std::uniform_int_distribution<int>(-interval_ * 200, interval_ * 200)(rng_);
    utc_millis_ += interval_ * 1000 + jitter_ms;
  }

 private:
  std::mt19937 rng_;
  std::int64_t utc_millis_;
  int interval_;
};

std::string_view ByteText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string SecondsText(std::int64_t utc_millis) {
  return sources::UtcStampText(utc_millis).substr(0, 19);
}

}  // namespace

std::string MakeCapture(const CaptureOptions& options) {
  Pass pass(options.seed, options.start_utc_seconds, options.interval_seconds);
  std::string capture;
  capture.reserve(static_cast<std::size_t>(std::max(options.beacons, 0)) * 300);
  for (int k = 0; k < options.beacons; ++k) {
    BeaconFields fields = pass.NextBeacon();
    if (options.special_every > 0 && k % options.special_every == options.special_every - 1) {
      fields.raw[71] = 0xC0;
      fields.raw[72] = 0xDB;
    }
    const bool numeric = options.timestamps == TimestampStyle::kNumeric ||
                         (options.timestamps == TimestampStyle::kMixed && k % 2 == 1);
    if (numeric) {
      sources::AppendNumericTimestampFrame(capture, static_cast<std::uint64_t>(pass.UtcMillis()));
    } else if (options.timestamps != TimestampStyle::kNone) {
      sources::AppendTextTimestampFrame(capture, sources::UtcStampText(pass.UtcMillis()) + " UTC");
    }
    sources::AppendKissFrame(capture, 0x00, ByteText(MakeBeacon(fields)));
    pass.Advance();
  }
  return capture;
}

std::string MakeExport(const ExportOptions& options) {
  Pass pass(options.seed, options.start_utc_seconds, options.interval_seconds);
  std::uniform_int_distribution<int> percent(0, 99);
  const char* const line_end = options.crlf ? "\r\n" : "\n";
  // Oldest first while generating; the file lists the newest first.
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(std::max(options.lines, 0)));
  int observation = 6123400 + static_cast<int>(options.seed % 1000);
  int station = 1;
  while (static_cast<int>(lines.size()) < options.lines) {
    std::string line = SecondsText(pass.UtcMillis()) + "|";
    core::AppendHexDump(line, ByteText(MakeBeacon(pass.NextBeacon())));
    if (options.four_fields) {
      // A pass of a few beacons shares its observation; now and then one is not yet linked.
      if (percent(pass.Rng()) < 20) {
        ++observation;
        station = std::uniform_int_distribution<int>(1, 2500)(pass.Rng());
      }
      char fields[40];
      if (percent(pass.Rng()) < 5) {
        std::snprintf(fields, sizeof fields, "||GS-%04d", station);
      } else {
        std::snprintf(fields, sizeof fields, "|%d|GS-%04d", observation, station);
      }
      line += fields;
    }
    line += line_end;
    lines.push_back(line);
    if (static_cast<int>(lines.size()) < options.lines &&
        percent(pass.Rng()) < options.repeat_percent) {
      lines.push_back(line);
    }
    pass.Advance();
  }
  std::string text;
  if (options.header) {
    text = options.four_fields ? "timestamp|frame|observation_id|station" : "timestamp|frame";
    text += line_end;
  }
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) text += *it;
  return text;
}

}  // namespace tools
