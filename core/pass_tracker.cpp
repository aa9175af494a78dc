#include "core/pass_tracker.hpp"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

constexpr int ChannelOf(std::string_view caption) {
  for (int c = 0; c < kChannelCount; ++c) {
    if (kFieldTable[static_cast<std::size_t>(c)].caption == caption) return c;
  }
  return -1;
}

constexpr int kBeaconPeriod = ChannelOf("Beacon Period");
constexpr int kNumberResets = ChannelOf("Number Resets");
static_assert(kBeaconPeriod >= 0 && kNumberResets >= 0);

// Beacons sent in `seconds` at one every `period` seconds: at least the one heard.
long long SentIn(double seconds, double period) {
  if (!(period > 0) || !(seconds > 0)) return 1;
  return std::max(1LL, std::llround(seconds / period));
}

}  // namespace

void PassTracker::Observe(Satellite satellite, const ChannelValues& values, double seconds,
                          const Closed& closed, std::string_view source) {
  if (!std::isfinite(seconds)) return;
  Open& open = open_[static_cast<std::size_t>(satellite)];
  PassSummary& pass = open.pass;
  if (open.active && std::fabs(seconds - pass.end) >= gap_) {
    closed(pass);
    open.active = false;
  }
  const double period = values[static_cast<std::size_t>(kBeaconPeriod)];
  const double resets = values[static_cast<std::size_t>(kNumberResets)];
  if (!open.active) {
    open = Open{};
    open.active = true;
    pass.satellite = satellite;
    pass.start = pass.end = seconds;
    pass.expected = 1;
  } else {
    if (seconds > pass.end) {
      pass.expected += SentIn(seconds - pass.end, open.last_period);
      pass.end = seconds;
    }
    if (resets > open.last_resets) pass.resets += std::llround(resets - open.last_resets);
  }
  ++pass.beacons;
  if (!source.empty() &&
      std::find(pass.sources.begin(), pass.sources.end(), source) == pass.sources.end()) {
    pass.sources.emplace_back(source);
  }
  pass.start = std::min(pass.start, seconds);
  open.last_period = period;
  open.last_resets = resets;
  for (std::size_t c = 0; c < kChannelCount; ++c) {
    const double v = values[c];
    if (std::isnan(v)) continue;
    ChannelStats& stats = pass.channels[c];
    stats.min = std::min(stats.min, v);
    stats.max = std::max(stats.max, v);
    stats.sum += v;
    ++stats.count;
  }
}

void PassTracker::CountAlarm(Satellite satellite) {
  Open& open = open_[static_cast<std::size_t>(satellite)];
  if (open.active) ++open.pass.alarms;
}

void PassTracker::Finish(const Closed& closed) {
  std::vector<const PassSummary*> passes;
  for (const Open& open : open_) {
    if (open.active) passes.push_back(&open.pass);
  }
  std::sort(passes.begin(), passes.end(),
            [](const PassSummary* a, const PassSummary* b) { return a->start < b->start; });
  for (const PassSummary* pass : passes) closed(*pass);
  for (Open& open : open_) open.active = false;
}

}  // namespace core
