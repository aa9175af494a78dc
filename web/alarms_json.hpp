#pragma once
// /api/alarms: the alarm monitor's list (core/alarm_monitor.hpp), newest first, at most `limit`
// of them, each with the line the frame log and the recorder write.
//   {"total": 12, "alarms": [{"time": "2022-07-20T10:00:20.000Z", "satellite": "PELIKO-5",
//     "kind": "level", "channel": "Battery Volt", "value": 4200, "level": "yellow",
//     "text": "ALARM 2022-07-20 10:00:20.000 UTC PELIKO-5 Battery Volt 4200: normal -> yellow"}]}
// A stale or fresh change has no channel and no value (null).

#include <cstddef>
#include <string>

#include "core/session.hpp"

namespace web {

inline constexpr int kDefaultAlarmLimit = 100;
inline constexpr int kMaxAlarmLimit = 100000;

std::string AlarmsJson(const core::Session& session, std::size_t limit);

}  // namespace web
