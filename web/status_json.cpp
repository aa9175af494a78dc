#include "web/status_json.hpp"

#include <filesystem>

#include "core/stale_badge.hpp"
#include "core/station_status.hpp"
#include "exports/jsonl_export.hpp"
#include "web/json_writer.hpp"
#include "web/web_time.hpp"

namespace web {

namespace {

std::string_view StateText(core::SourceState state) {
  switch (state) {
    case core::SourceState::kConnecting:
      return "connecting";
    case core::SourceState::kConnected:
      return "connected";
    case core::SourceState::kFailed:
      return "failed";
    case core::SourceState::kClosed:
      break;
  }
  return "closed";
}

std::optional<std::string> Unless(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

void WriteSources(JsonWriter& json, const core::Session& session) {
  json.Key("sources").BeginArray();
  for (const core::SourceStatus& source : session.status.sources) {
    const bool connected = source.state == core::SourceState::kConnected;
    json.BeginObject()
        .Key("name")
        .String(source.name)
        .Key("state")
        .String(StateText(source.state))
        .Key("down")
        .Bool(core::SourceDown(source))
        .Key("since")
        .StringOrNull(connected ? exports::JsonTime(source.since, session.date_format)
                                : std::nullopt)
        .Key("beacons")
        .Integer(static_cast<std::int64_t>(source.pass_beacons))
        .Key("duplicates")
        .Integer(static_cast<std::int64_t>(source.duplicates))
        .Key("last_failure")
        .StringOrNull(Unless(source.last_failure))
        .EndObject();
  }
  json.EndArray();
}

void WriteOutputs(JsonWriter& json, const core::StationStatus& status) {
  json.Key("outputs").BeginArray();
  for (const core::Output which : core::kOutputs) {
    const std::optional<core::OutputStatus>& output =
        status.outputs[static_cast<std::size_t>(which)];
    // An output that is off and has never had anything to do is not there for the operator (the
    // recorder notes MQTT and InfluxDB even when conf.ini names neither).
    if (!output || (!output->enabled && output->sent == 0 && output->waiting == 0 &&
                    output->dropped == 0 && output->last_failure.empty())) {
      continue;
    }
    json.BeginObject()
        .Key("name")
        .String(core::OutputName(which))
        .Key("enabled")
        .Bool(output->enabled)
        .Key("sent")
        .Integer(static_cast<std::int64_t>(output->sent))
        .Key("waiting")
        .Integer(static_cast<std::int64_t>(output->waiting))
        .Key("dropped")
        .Integer(static_cast<std::int64_t>(output->dropped))
        .Key("maybe_twice")
        .Integer(static_cast<std::int64_t>(output->maybe_twice))
        .Key("failing")
        .Bool(output->failing)
        .Key("last_failure")
        .StringOrNull(Unless(output->last_failure))
        .EndObject();
  }
  json.EndArray();
}

void WriteCapture(JsonWriter& json, const WebFacts& facts) {
  json.Key("capture").BeginObject().Key("folder");
  if (facts.capture_folder.empty()) {
    json.Null().Key("free_bytes").Null();
  } else {
    json.String(facts.capture_folder).Key("free_bytes");
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(facts.capture_folder, error);
    if (error) {
      json.Null();
    } else {
      json.Integer(static_cast<std::int64_t>(space.available));
    }
  }
  json.EndObject();
}

// When `satellite` was last heard: its newest record's time, else the live beacon's moment.
std::optional<std::string> LastBeacon(const core::Session& session, const LatestRecords& latest,
                                      core::Satellite satellite) {
  if (const core::TelemetryRecord* record = latest.Of(satellite)) {
    if (auto time = exports::JsonTime(record->rx_time.view(), session.date_format)) return time;
  }
  if (const std::optional<std::int64_t> heard = session.alarms.LastHeardMs(satellite)) {
    return IsoTime(*heard);
  }
  return std::nullopt;
}

void WriteSatellites(JsonWriter& json, const core::Session& session, const LatestRecords& latest,
                     std::int64_t now_ms) {
  json.Key("satellites").BeginArray();
  for (const core::Satellite satellite : {core::Satellite::kPeliko5, core::Satellite::kOrvanix}) {
    const core::AlarmMonitor& alarms = session.alarms;
    const bool heard = latest.Of(satellite) != nullptr || alarms.Heard(satellite) ||
                       alarms.LastHeardMs(satellite).has_value();
    json.BeginObject()
        .Key("name")
        .String(core::SatelliteText(satellite))
        .Key("heard")
        .Bool(heard)
        .Key("last_beacon")
        .StringOrNull(LastBeacon(session, latest, satellite))
        .Key("stale")
        .Bool(alarms.IsStale(satellite))
        .Key("stale_text")
        .String(core::StaleBadge(session, satellite, now_ms))
        .Key("out_of_limits")
        .Integer(alarms.ChannelsOutOfLimits(satellite))
        .EndObject();
  }
  json.EndArray();
}

void WriteSection(JsonWriter& json, std::string_view key, const core::StatusSection& section) {
  json.Key(key)
      .BeginObject()
      .Key("text")
      .String(section.text)
      .Key("problem")
      .Bool(section.problem)
      .EndObject();
}

}  // namespace

std::string StatusJson(const core::Session& session, const WebFacts& facts,
                       const LatestRecords& latest, std::int64_t now_ms) {
  const core::StationStatus& status = session.status;
  JsonWriter json;
  json.BeginObject()
      .Key("version")
      .String(facts.version)
      .Key("started")
      .String(IsoTime(facts.started_ms))
      .Key("uptime_s")
      .Integer(std::max<std::int64_t>(0, (now_ms - facts.started_ms) / 1000))
      .Key("now")
      .String(IsoTime(now_ms))
      .Key("beacons")
      .Integer(static_cast<std::int64_t>(status.beacons));
  WriteSources(json, session);
  WriteOutputs(json, status);
  WriteCapture(json, facts);
  WriteSatellites(json, session, latest, now_ms);
  json.Key("texts").BeginObject();
  WriteSection(json, "sources", core::SourcesSection(status));
  WriteSection(json, "outputs", core::OutputsSection(status));
  WriteSection(json, "limits", core::LimitsSection(status));
  json.EndObject().EndObject();
  return json.Take();
}

}  // namespace web
