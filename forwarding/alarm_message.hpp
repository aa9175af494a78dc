#pragma once
// What an alarm says to the programs outside: the environment of ALARM_COMMAND and the JSON
// object of the MQTT alarm topic. A level change names its channel, value and levels; a stale or
// fresh change names no channel, and its value is the seconds the satellite was silent.
//   PELIKO-5 Battery Volt 4200 normal -> yellow at "2022-07-20 10:00:20.000"
//     => TLM_SATELLITE=PELIKO-5 TLM_CHANNEL=Battery Volt TLM_VALUE=4200 TLM_LEVEL=yellow
//        TLM_FROM=normal TLM_TIME=2022-07-20T10:00:20.000Z TLM_ALARM=<the alarm's line>
//     => {"time": "2022-07-20T10:00:20.000Z", "satellite": "PELIKO-5", "channel": "Battery Volt",
//         "value": 4200, "from": "normal", "to": "yellow", "station": "DL1ABC"}
//   PELIKO-5 stale after 95 s at a period of 30 s
//     => TLM_CHANNEL= TLM_VALUE=95 TLM_LEVEL=stale TLM_FROM=fresh
//     => {"time": ..., "satellite": "PELIKO-5", "stale": true, "silent_s": 95, "period_s": 30, ...}
// A time that cannot be read is left empty in the environment and null in the object.

#include <string>
#include <utility>
#include <vector>

#include "core/alarm_monitor.hpp"
#include "core/date_time.hpp"

namespace forwarding {

// The variables, in the order above, as name and value.
std::vector<std::pair<std::string, std::string>> AlarmEnvironment(
    const core::Alarm& alarm, const core::RegionalDateFormat& format);

// The JSON object, with `station` (CALLSIGN or the host's name) last.
std::string AlarmJson(const core::Alarm& alarm, const core::RegionalDateFormat& format,
                      std::string_view station);

}  // namespace forwarding
