#include "core/stale_watch.hpp"

#include <cmath>

namespace core {

std::optional<StaleChange> StaleWatch::Heard(Satellite satellite, double period_seconds,
                                             std::int64_t now_ms) {
  if (satellite == Satellite::kUnknown) return std::nullopt;
  State& state = states_[static_cast<std::size_t>(satellite)];
  std::optional<StaleChange> fresh;
  if (state.stale) {
    fresh = StaleChange{satellite, false, static_cast<double>(now_ms - state.last_ms) / 1000.0,
                        state.period};
  }
  state.heard = true;
  state.stale = false;
  state.last_ms = now_ms;
  // A beacon without a readable period keeps the one the satellite reported before.
  if (std::isfinite(period_seconds) && period_seconds > 0) state.period = period_seconds;
  return fresh;
}

void StaleWatch::Check(std::int64_t now_ms, bool source_connected,
                       std::vector<StaleChange>& changes) {
  if (!source_connected) return;
  for (std::size_t s = 0; s < states_.size(); ++s) {
    State& state = states_[s];
    if (!state.heard || state.stale || !(state.period > 0)) continue;
    const std::int64_t silent_ms = now_ms - state.last_ms;
    if (silent_ms > kStaleHeardWithinMs) continue;
    if (static_cast<double>(silent_ms) <= kStalePeriods * state.period * 1000.0) continue;
    state.stale = true;
    changes.push_back(StaleChange{static_cast<Satellite>(s), true,
                                  static_cast<double>(silent_ms) / 1000.0, state.period});
  }
}

bool StaleWatch::IsStale(Satellite satellite) const {
  return states_[static_cast<std::size_t>(satellite)].stale;
}

std::optional<std::int64_t> StaleWatch::LastHeardMs(Satellite satellite) const {
  const State& state = states_[static_cast<std::size_t>(satellite)];
  return state.heard ? std::optional<std::int64_t>(state.last_ms) : std::nullopt;
}

}  // namespace core
