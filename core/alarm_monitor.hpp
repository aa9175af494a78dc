#pragma once
// The alarms of the records held: each record, once, in the order it came, goes past the limits
// watch, and every level change it completes becomes an alarm. The monitor only looks at the
// records added since it last looked, so the window and the recorder call it after every frame
// or file at the cost of the new records alone.
//   limits "Battery Volt = , , 4100, 4300", records 4000, 4200 mV
//     => one alarm: PELIKO-5 Battery Volt 4200, normal -> yellow

#include <array>
#include <string>
#include <vector>

#include "core/limit_watch.hpp"
#include "core/telemetry_record.hpp"

namespace core {

class Session;

struct Alarm {
  int record = 0;       // the record that completed the change
  std::string rx_time;  // its reception time, as the source wrote it
  LevelChange change;
};

// "ALARM 2022-07-20 10:00:20.000 UTC PELIKO-5 Battery Volt 4200: normal -> yellow": the line of
// the frame log and of the recorder's output.
std::string AlarmLine(const Alarm& alarm, const RegionalDateFormat& format);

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
  // Whether a beacon of `satellite` was looked at since the last reset.
  bool Heard(Satellite satellite) const { return heard_[static_cast<std::size_t>(satellite)]; }
  // Forgets every record and alarm (the open commands start afresh); the limits stay.
  void Reset();

 private:
  LimitTable limits_{};
  LimitWatch watch_{LimitTable{}};
  std::vector<Alarm> alarms_;
  std::vector<LevelChange> changes_;
  std::array<bool, 3> heard_{};  // by Satellite
  std::uint64_t seen_generation_ = 0;
  int seen_ = 0;  // records of that generation already looked at
};

}  // namespace core
