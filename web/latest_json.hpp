#pragma once
// /api/latest: each satellite's newest record as the JSON Lines export writes its line
// (exports/jsonl_export.hpp), with "levels" added: the level each channel holds after it, as the
// limits count and the alarms go by (AlarmMonitor::LevelNow). A satellite not heard has no key.
//   {"PELIKO-5": {"time": "2022-07-20T10:11:12.005Z", "satellite": "PELIKO-5", ...,
//                 "codes": {...}, "levels": {"OBDH Temperature": "normal", ...}},
//    "ORVANIX": {...}}
// The newest records are copies kept here (LatestRecords), since the recorder's store holds only
// the newest record of either satellite.

#include <array>
#include <optional>
#include <string>

#include "core/session.hpp"

namespace web {

class LatestRecords final {
 public:
  // Takes the records added to `session` since the last call. `newest_only`: the store keeps
  // the newest record only, so a new generation is the next record, not a new start (which
  // forgets the records of before).
  void Note(const core::Session& session, bool newest_only);

  // The newest record of `satellite`; nullptr when none was noted.
  const core::TelemetryRecord* Of(core::Satellite satellite) const;

 private:
  std::uint64_t generation_ = 0;
  bool started_ = false;
  int seen_ = 0;
  std::array<std::optional<core::TelemetryRecord>, 3> newest_;  // by Satellite
};

std::string LatestJson(const core::Session& session, const LatestRecords& latest);

}  // namespace web
