#pragma once
// The level of every channel of each satellite, beacon after beacon: a level changes only when
// `persistence` beacons in a row have the new level, so one stray value raises no alarm. Each
// satellite starts at normal, so a first beacon out of limits is a change (with persistence 1).
//   OBDH Temperature = , , 20, 40, 2   values 25, 30, 10  => one change, normal to yellow at 30
//                                                            (10 starts a new run: no change)

#include <array>
#include <vector>

#include "core/channel_limits.hpp"
#include "core/satellite.hpp"
#include "core/telemetry_record.hpp"

namespace core {

struct LevelChange {
  Satellite satellite = Satellite::kUnknown;
  int channel = 0;
  double value = 0;  // the value that completed the change
  Level from = Level::kNormal;
  Level to = Level::kNormal;
  bool operator==(const LevelChange&) const = default;
};

class LimitWatch final {
 public:
  explicit LimitWatch(const LimitTable& limits) : limits_(limits) {}

  // One beacon of `satellite`: the level changes it completes are appended to `changes`.
  void Observe(Satellite satellite, const ChannelValues& values, std::vector<LevelChange>& changes);

  Level LevelNow(Satellite satellite, int channel) const;
  // Channels of `satellite` at yellow or red now.
  int ChannelsOutOfLimits(Satellite satellite) const;
  bool HasLimits() const;

 private:
  struct State {
    Level level = Level::kNormal;
    Level pending = Level::kNormal;  // the level of the current run of beacons
    int run = 0;                     // beacons in a row at `pending`
  };

  LimitTable limits_;
  std::array<std::array<State, kChannelCount>, 3> states_{};  // by Satellite
};

}  // namespace core
