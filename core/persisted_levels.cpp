#include "core/persisted_levels.hpp"

#include <algorithm>

#include "core/session.hpp"

namespace core {

std::array<Level, kChannelCount> PersistedLevels(const Session& session, int n) {
  std::array<Level, kChannelCount> held{};
  const TelemetryRecord* shown = n >= 1 ? session.records.Slot(n) : nullptr;
  if (shown == nullptr) return held;
  const LimitTable& limits = session.alarms.Limits();
  struct Run {
    Level level = Level::kNormal;
    int length = 0;
    bool found = true;  // channels without limits have nothing to find
  };
  std::array<Run, kChannelCount> runs{};
  int open = 0;
  for (std::size_t c = 0; c < runs.size(); ++c) {
    if (limits[c]) {
      runs[c].found = false;
      ++open;
    }
  }
  for (int r = n; r >= 1 && open > 0; --r) {
    const TelemetryRecord* record = session.records.Slot(r);
    if (record == nullptr || record->satellite != shown->satellite) continue;
    for (std::size_t c = 0; c < runs.size(); ++c) {
      Run& run = runs[c];
      if (run.found) continue;
      const Level level = LevelOf(*limits[c], record->values[c]);
      run.length = level == run.level ? run.length + 1 : 1;
      run.level = level;
      if (run.length < std::max(1, limits[c]->persistence)) continue;
      run.found = true;
      held[c] = level;
      --open;
    }
  }
  return held;
}

std::string LevelNote(Level own, Level held, int persistence) {
  if (own == held) return {};
  return "This value alone is " + std::string(LevelText(own)) + "; the field shows " +
         std::string(LevelText(held)) +
         ", the level held for the limits count and the alarms until " +
         std::to_string(std::max(1, persistence)) + " beacons in a row are at a new level.";
}

}  // namespace core
