#pragma once
// Stale satellites: while a live source is connected and a satellite was heard within the last
// hour, it is stale once its beacons have stopped for more than three times its own latest
// "Beacon Period", and fresh again at its next beacon. The watch reads no clock: whoever feeds it
// gives the station's time (milliseconds since 1970 UTC), so a test walks it on a fake clock.
//   period 30 s, beacon at 0 s; check at 90 s => nothing (exactly three periods);
//   check at 95 s => stale (95 s silent); beacon at 120 s => fresh after 120 s
// A satellite that never reported a period above zero is never stale: there is nothing to go by.
// Once stale, it stays so until a beacon comes (a lost connection or the hour passing ends no
// silence); only a connected source makes a satellite stale, so a station that is not listening
// raises nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/satellite.hpp"

namespace core {

inline constexpr double kStalePeriods = 3;
inline constexpr std::int64_t kStaleHeardWithinMs = 3600 * 1000;

struct StaleChange {
  Satellite satellite = Satellite::kUnknown;
  bool stale = false;         // true: became stale; false: fresh again
  double silent_seconds = 0;  // since its last beacon
  double period = 0;          // the Beacon Period the rule went by
  bool operator==(const StaleChange&) const = default;
};

class StaleWatch final {
 public:
  // A beacon of `satellite` heard live at `now_ms`, reporting `period_seconds`: the fresh change
  // when the satellite was stale.
  std::optional<StaleChange> Heard(Satellite satellite, double period_seconds, std::int64_t now_ms);
  // The rule at `now_ms`: the satellites that became stale are appended to `changes`.
  void Check(std::int64_t now_ms, bool source_connected, std::vector<StaleChange>& changes);
  bool IsStale(Satellite satellite) const;
  // When `satellite` was last heard live (the station's milliseconds); none if never.
  std::optional<std::int64_t> LastHeardMs(Satellite satellite) const;
  void Reset() { states_ = {}; }

 private:
  struct State {
    bool heard = false;
    bool stale = false;
    std::int64_t last_ms = 0;
    double period = 0;
  };
  std::array<State, 3> states_{};  // by Satellite
};

}  // namespace core
