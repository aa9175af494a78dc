#include "web/alarms_json.hpp"

#include "core/channel_table.hpp"
#include "exports/jsonl_export.hpp"
#include "web/json_writer.hpp"

namespace web {

namespace {

// "level", or for the stale rule's changes their level word: "stale", "fresh".
std::string_view KindText(const core::Alarm& alarm) {
  return alarm.kind == core::AlarmKind::kLevel ? "level" : core::AlarmLevelText(alarm);
}

void WriteAlarm(JsonWriter& json, const core::Alarm& alarm, const core::Session& session) {
  const bool level = alarm.kind == core::AlarmKind::kLevel;
  const core::Satellite satellite = alarm.change.satellite;
  json.BeginObject()
      .Key("time")
      .StringOrNull(exports::JsonTime(alarm.rx_time, session.date_format))
      .Key("satellite");
  if (satellite == core::Satellite::kUnknown) {
    json.Null();
  } else {
    json.String(core::SatelliteText(satellite));
  }
  json.Key("kind").String(KindText(alarm)).Key("channel");
  if (level) {
    json.String(core::kChannelTable[static_cast<std::size_t>(alarm.change.channel)].caption)
        .Key("value")
        .Number(alarm.change.value);
  } else {
    json.Null().Key("value").Null();
  }
  json.Key("level")
      .String(core::AlarmLevelText(alarm))
      .Key("text")
      .String(core::AlarmLine(alarm, session.date_format))
      .EndObject();
}

}  // namespace

std::string AlarmsJson(const core::Session& session, std::size_t limit) {
  const std::vector<core::Alarm>& alarms = session.alarms.Alarms();
  JsonWriter json;
  json.BeginObject()
      .Key("total")
      .Integer(static_cast<std::int64_t>(alarms.size()))
      .Key("alarms")
      .BeginArray();
  for (std::size_t i = 0; i < alarms.size() && i < limit; ++i) {
    WriteAlarm(json, alarms[alarms.size() - 1 - i], session);
  }
  json.EndArray().EndObject();
  return json.Take();
}

}  // namespace web
