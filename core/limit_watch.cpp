#include "core/limit_watch.hpp"

#include <algorithm>

namespace core {

void LimitWatch::Observe(Satellite satellite, const ChannelValues& values,
                         std::vector<LevelChange>& changes) {
  auto& states = states_[static_cast<std::size_t>(satellite)];
  for (int c = 0; c < kChannelCount; ++c) {
    const std::optional<ChannelLimits>& limits = limits_[static_cast<std::size_t>(c)];
    if (!limits) continue;
    const double value = values[static_cast<std::size_t>(c)];
    const Level level = LevelOf(*limits, value);
    State& state = states[static_cast<std::size_t>(c)];
    if (level == state.level) {
      state.run = 0;  // back at the level it has: a run towards another one is broken
      state.pending = level;
      continue;
    }
    state.run = level == state.pending ? state.run + 1 : 1;
    state.pending = level;
    if (state.run < std::max(1, limits->persistence)) continue;
    changes.push_back(LevelChange{satellite, c, value, state.level, level});
    state.level = level;
    state.run = 0;
  }
}

Level LimitWatch::LevelNow(Satellite satellite, int channel) const {
  if (channel < 0 || channel >= kChannelCount) return Level::kNormal;
  return states_[static_cast<std::size_t>(satellite)][static_cast<std::size_t>(channel)].level;
}

int LimitWatch::ChannelsOutOfLimits(Satellite satellite) const {
  const auto& states = states_[static_cast<std::size_t>(satellite)];
  return static_cast<int>(std::count_if(states.begin(), states.end(),
                                        [](const State& s) { return s.level != Level::kNormal; }));
}

bool LimitWatch::HasLimits() const {
  return std::any_of(limits_.begin(), limits_.end(), [](const auto& l) { return l.has_value(); });
}

}  // namespace core
