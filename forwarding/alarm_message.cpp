#include "forwarding/alarm_message.hpp"

#include <cmath>

#include "core/record_display.hpp"
#include "core/satellite.hpp"
#include "exports/jsonl_export.hpp"

namespace forwarding {

namespace {

std::string SatelliteName(const core::Alarm& alarm) {
  const std::string_view name = core::SatelliteText(alarm.change.satellite);
  return name.empty() ? std::string("other") : std::string(name);
}

std::string ChannelCaption(const core::Alarm& alarm) {
  if (alarm.kind != core::AlarmKind::kLevel) return {};
  return std::string(core::kFieldTable[static_cast<std::size_t>(alarm.change.channel)].caption);
}

std::string ValueText(const core::Alarm& alarm) {
  if (alarm.kind != core::AlarmKind::kLevel)
    return std::to_string(std::llround(alarm.silent_seconds));
  return core::NumberText(alarm.change.value);
}

std::string_view FromText(const core::Alarm& alarm) {
  switch (alarm.kind) {
    case core::AlarmKind::kStale:
      return "fresh";
    case core::AlarmKind::kFresh:
      return "stale";
    case core::AlarmKind::kLevel:
      break;
  }
  return core::LevelText(alarm.change.from);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> AlarmEnvironment(
    const core::Alarm& alarm, const core::RegionalDateFormat& format) {
  return {{"TLM_SATELLITE", SatelliteName(alarm)},
          {"TLM_CHANNEL", ChannelCaption(alarm)},
          {"TLM_VALUE", ValueText(alarm)},
          {"TLM_LEVEL", std::string(core::AlarmLevelText(alarm))},
          {"TLM_FROM", std::string(FromText(alarm))},
          {"TLM_TIME", exports::JsonTime(alarm.rx_time, format).value_or("")},
          {"TLM_ALARM", core::AlarmLine(alarm, format)}};
}

std::string AlarmJson(const core::Alarm& alarm, const core::RegionalDateFormat& format,
                      std::string_view station) {
  std::string json = "{\"time\": ";
  if (const auto time = exports::JsonTime(alarm.rx_time, format)) {
    exports::AppendJsonString(json, *time);
  } else {
    json += "null";
  }
  json += ", \"satellite\": ";
  exports::AppendJsonString(json, SatelliteName(alarm));
  if (alarm.kind == core::AlarmKind::kLevel) {
    json += ", \"channel\": ";
    exports::AppendJsonString(json, ChannelCaption(alarm));
    json += ", \"value\": ";
    json += std::isfinite(alarm.change.value) ? core::NumberText(alarm.change.value) : "null";
    json += ", \"from\": ";
    exports::AppendJsonString(json, core::LevelText(alarm.change.from));
    json += ", \"to\": ";
    exports::AppendJsonString(json, core::LevelText(alarm.change.to));
  } else {
    json += alarm.kind == core::AlarmKind::kStale ? ", \"stale\": true" : ", \"stale\": false";
    json += ", \"silent_s\": " + std::to_string(std::llround(alarm.silent_seconds));
    json += ", \"period_s\": " + std::to_string(std::llround(alarm.period));
  }
  json += ", \"station\": ";
  exports::AppendJsonString(json, station);
  json += '}';
  return json;
}

}  // namespace forwarding
