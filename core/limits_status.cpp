#include "core/limits_status.hpp"

namespace core {

std::string LimitsStatus(const AlarmMonitor& alarms) {
  std::string text;
  if (!alarms.HasLimits()) return text;
  for (const Satellite satellite : {Satellite::kPeliko5, Satellite::kOrvanix}) {
    if (!alarms.Heard(satellite)) continue;
    if (!text.empty()) text += "   ";
    text += SatelliteText(satellite);
    text += ": ";
    text += std::to_string(alarms.ChannelsOutOfLimits(satellite));
    text += " out of limits";
  }
  return text;
}

std::string StatusLineWithLimits(const AlarmMonitor& alarms, const std::string& status_line) {
  std::string text = LimitsStatus(alarms);
  if (text.empty()) return status_line;
  if (!status_line.empty()) {
    text += "   ";
    text += status_line;
  }
  return text;
}

}  // namespace core
