#pragma once
// What the status line says about the limits: for each satellite heard, how many of its
// channels are out of limits after its newest beacon. Nothing without a limits file or before
// the first beacon, so a station without limits sees its status line as before.
//   PELIKO-5 with 2 channels yellow or red, ORVANIX all normal
//     => "PELIKO-5: 2 out of limits   ORVANIX: 0 out of limits"

#include <string>

#include "core/alarm_monitor.hpp"

namespace core {

std::string LimitsStatus(const AlarmMonitor& alarms);

// The status line as the window shows it: the limits first, where a long message cannot push
// them out of sight, then the line itself.
std::string StatusLineWithLimits(const AlarmMonitor& alarms, const std::string& status_line);

}  // namespace core
