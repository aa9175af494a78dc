#pragma once
// The alarms of the records held: each record, once, in the order it came, goes past the limits
// watch, and every level change it completes becomes an alarm. The monitor only looks at the
// records added since it last looked, so the window and the recorder call it after every frame
// or file at the cost of the new records alone.
//   limits "Battery Volt = , , 4100, 4300", records 4000, 4200 mV
//     => one alarm: PELIKO-5 Battery Volt 4200, normal -> yellow
// The same list holds the stale and fresh changes of the live sources (core/stale_watch.hpp):
// the live client tells the monitor of each beacon it hears, and a timer asks it for the rule.

#include <array>
#include <string>
#include <vector>

#include "core/limit_watch.hpp"
#include "core/stale_watch.hpp"
#include "core/telemetry_record.hpp"

namespace core {

class Session;

enum class AlarmKind { kLevel, kStale, kFresh };

struct Alarm {
  int record = 0;       // the record that completed the change (stale: none, 0)
  std::string rx_time;  // its reception time, as the source wrote it (stale: the station's time)
  LevelChange change;   // stale and fresh: the satellite alone
  AlarmKind kind = AlarmKind::kLevel;
  double silent_seconds = 0;  // stale and fresh: since the satellite's last beacon
  double period = 0;          // stale and fresh: the Beacon Period the rule went by
};

// "ALARM 2022-07-20 10:00:20.000 UTC PELIKO-5 Battery Volt 4200: normal -> yellow": the line of
// the frame log and of the recorder's output. Stale and fresh changes have lines of their own:
//   "STALE 2022-07-20 10:01:35.000 UTC PELIKO-5: no beacon for 95 s (period 30 s)"
//   "FRESH 2022-07-20 10:02:00.000 UTC PELIKO-5: beacon after 120 s"
std::string AlarmLine(const Alarm& alarm, const RegionalDateFormat& format);

// What a stale or fresh change says after the satellite, for the alarm list and the lines:
// "no beacon for 95 s (period 30 s)", "beacon after 120 s"; "" for a level change.
std::string StaleText(const Alarm& alarm);

// "yellow", "red", "normal" of a level change; "stale" or "fresh" of the others.
std::string_view AlarmLevelText(const Alarm& alarm);

class AlarmMonitor final {
 public:
  void SetLimits(const LimitTable& limits);
  const LimitTable& Limits() const { return limits_; }
  bool HasLimits() const { return watch_.HasLimits(); }

  // Looks at the records added to `session` since the last call; returns how many alarms that
  // added to Alarms(). The store's records are taken from `first_unseen_` on, so a store that
  // keeps the newest record only (the recorder's) is followed as well.
  std::size_t CatchUp(const Session& session);
  // The alarms so far, oldest first.
  const std::vector<Alarm>& Alarms() const { return alarms_; }
  // Channels of `satellite` out of limits after its newest beacon.
  int ChannelsOutOfLimits(Satellite satellite) const {
    return watch_.ChannelsOutOfLimits(satellite);
  }
  // The level `channel` of `satellite` holds after its newest beacon looked at (the persisted
  // level, core/persisted_levels.hpp), without reading the records again.
  Level LevelNow(Satellite satellite, int channel) const {
    return watch_.LevelNow(satellite, channel);
  }
  // Whether a beacon of `satellite` was looked at since the last reset.
  bool Heard(Satellite satellite) const { return heard_[static_cast<std::size_t>(satellite)]; }
  // Forgets every record and alarm (the open commands start afresh); the limits stay, and so
  // does what the live sources made stale.
  void Reset();

  // A beacon heard live, the newest record of `session`, at `now_ms` (the station's clock,
  // milliseconds since 1970 UTC): gives 1 when that made its stale satellite fresh (an alarm
  // added), else 0.
  std::size_t BeaconHeard(const Session& session, std::int64_t now_ms);
  // The stale rule at `now_ms`: gives how many satellites became stale (alarms added).
  std::size_t CheckStale(std::int64_t now_ms, bool source_connected);
  bool IsStale(Satellite satellite) const { return stale_.IsStale(satellite); }
  std::optional<std::int64_t> LastHeardMs(Satellite satellite) const {
    return stale_.LastHeardMs(satellite);
  }

 private:
  LimitTable limits_{};
  LimitWatch watch_{LimitTable{}};
  // Keeps the newest alarms when there are too many.
  void Trim();

  std::vector<Alarm> alarms_;
  std::vector<LevelChange> changes_;
  std::array<bool, 3> heard_{};  // by Satellite
  StaleWatch stale_;
  std::uint64_t seen_generation_ = 0;
  int seen_ = 0;  // records of that generation already looked at
};

}  // namespace core
