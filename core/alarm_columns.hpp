#pragma once
// The texts of one alarm in the window's alarm list, column by column. Every kind of entry of
// the alarm list is rendered here, so a new kind of alarm is one more case of this function.
//   PELIKO-5 Battery Volt 4200 at 2022-07-20 10:00:20, normal to yellow
//     => "2022-07-20 10:00:20.000 UTC" | "PELIKO-5" | "Battery Volt" | "4200" | "normal" | "yellow"
//   PELIKO-5 silent for 95 s with a period of 30 s
//     => "2022-07-20 10:01:35.000 UTC" | "PELIKO-5" | "" | "no beacon for 95 s (period 30 s)" |
//        "fresh" | "stale"

#include <array>
#include <string>
#include <string_view>

#include "core/alarm_monitor.hpp"
#include "core/date_time.hpp"

namespace core {

inline constexpr int kAlarmColumnCount = 6;
inline constexpr std::array<std::string_view, kAlarmColumnCount> kAlarmColumnTitles{
    "Time (UTC)", "Satellite", "Channel", "Value", "Old level", "New level"};

using AlarmRow = std::array<std::string, kAlarmColumnCount>;

AlarmRow AlarmColumns(const Alarm& alarm, const RegionalDateFormat& format);

}  // namespace core
