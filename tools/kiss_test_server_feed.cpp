#include "tools/kiss_test_server_feed.hpp"

#include <algorithm>

#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"
#include "tools/beacon_builder.hpp"

namespace tools {

namespace {

constexpr char kDataCommand = 0x00;

std::string AsBytes(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Stray bytes of the kind a noisy link or a misbehaving server leaves between frames.
void AppendGarbage(std::mt19937& rng, std::string& out) {
  const int length = std::uniform_int_distribution<int>(1, 40)(rng);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < length; ++i) {
    int b = byte(rng);
    if (b == 0xC0) b = 0xC1;
    out.push_back(static_cast<char>(b));
  }
}

}  // namespace

std::string OtherStationPacket(std::mt19937& rng, std::size_t length) {
  BeaconFields fields;
  fields.destination = "APRS";
  fields.source = "DL1ABC";
  std::string packet = AsBytes(MakeBeacon(fields)).substr(0, 16);  // addresses, control, PID
  std::uniform_int_distribution<int> printable(32, 126);
  while (packet.size() < length) packet.push_back(static_cast<char>(printable(rng)));
  packet.resize(length);
  return packet;
}

std::vector<std::string> CutIntoPieces(const std::string& bytes, int pieces) {
  const std::size_t n = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(pieces, 1)), 1,
                                                std::max<std::size_t>(bytes.size(), 1));
  std::vector<std::string> out;
  out.reserve(n);
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t end = bytes.size() * (i + 1) / n;
    out.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return out;
}

KissFeed::KissFeed(const KissFeedOptions& options, std::vector<std::string> payloads)
    : options_(options), payloads_(std::move(payloads)), rng_(options.seed) {
  if (!payloads_.empty() &&
      (options_.count < 0 || options_.count > std::int64_t(payloads_.size()))) {
    options_.count = static_cast<std::int64_t>(payloads_.size());
  }
}

bool KissFeed::HasNext() const { return options_.count < 0 || sent_ < options_.count; }

std::string KissFeed::NextPayload() {
  if (!payloads_.empty()) return payloads_[static_cast<std::size_t>(sent_)];
  if (options_.other_every > 0 && (sent_ + 1) % options_.other_every == 0) {
    return OtherStationPacket(rng_, std::uniform_int_distribution<std::size_t>(20, 200)(rng_));
  }
  return AsBytes(MakeBeacon(RandomBeaconFields(rng_, obc_time_++)));
}

bool KissFeedDrops(std::int64_t index, int drop_percent, std::uint32_t drop_seed) {
  if (drop_percent <= 0) return false;
  // splitmix64 of the seed and the index: the same frames for the same seed, on any machine.
  std::uint64_t z = (std::uint64_t{drop_seed} << 32) ^ static_cast<std::uint64_t>(index);
  z += 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<int>(z % 100) < drop_percent;
}

std::string KissFeed::Next(std::int64_t utc_millis) {
  std::string out;
  if (KissFeedDrops(sent_, options_.drop_percent, options_.drop_seed)) {
    NextPayload();  // the stream goes on without it, as the other receivers hear it
    ++sent_;
    return out;
  }
  if (options_.garbage) AppendGarbage(rng_, out);
  if (options_.timestamps) {
    const std::int64_t millis =
        options_.replay_start_ms >= 0 ? options_.replay_start_ms + 1000 * sent_ : utc_millis;
    if (options_.text_timestamps) {
      sources::AppendTextTimestampFrame(out, sources::UtcStampText(millis) + " UTC");
    } else {
      sources::AppendNumericTimestampFrame(out, static_cast<std::uint64_t>(millis));
    }
  }
  sources::AppendKissFrame(out, kDataCommand, NextPayload());
  ++sent_;
  return out;
}

}  // namespace tools
