#include "web/latest_json.hpp"

#include "core/channel_table.hpp"
#include "exports/jsonl_export.hpp"
#include "web/json_writer.hpp"

namespace web {

void LatestRecords::Note(const core::Session& session, bool newest_only) {
  const core::RecordStore& store = session.records;
  if (!started_ || store.Generation() != generation_) {
    if (!newest_only) newest_ = {};
    started_ = true;
    generation_ = store.Generation();
    seen_ = 0;
  }
  // From the newest back, so that a million records opened at once cost two copies, not all.
  std::array<bool, 3> taken{};  // by Satellite
  const auto both_taken = [&taken] {
    return taken[static_cast<std::size_t>(core::Satellite::kPeliko5)] &&
           taken[static_cast<std::size_t>(core::Satellite::kOrvanix)];
  };
  for (int n = store.RecordCount(); n > seen_ && !both_taken(); --n) {
    const core::TelemetryRecord& record = *store.Slot(n);
    const auto satellite = static_cast<std::size_t>(record.satellite);
    if (!taken[satellite]) newest_[satellite] = record;
    taken[satellite] = true;
  }
  seen_ = store.RecordCount();
}

const core::TelemetryRecord* LatestRecords::Of(core::Satellite satellite) const {
  const auto& record = newest_[static_cast<std::size_t>(satellite)];
  return record ? &*record : nullptr;
}

std::string LatestJson(const core::Session& session, const LatestRecords& latest) {
  const exports::RecordFormat format = exports::JsonLinesFormat(session);
  JsonWriter json;
  json.BeginObject();
  std::string line;
  for (const core::Satellite satellite : {core::Satellite::kPeliko5, core::Satellite::kOrvanix}) {
    const core::TelemetryRecord* record = latest.Of(satellite);
    if (record == nullptr) continue;
    line.clear();
    format.append_record(line, *record);
    // The line's object stays open for the levels: its LF and closing brace go.
    if (line.ends_with('\n')) line.pop_back();
    if (line.ends_with('}')) line.pop_back();
    JsonWriter levels;
    levels.BeginObject();
    for (int c = 0; c < core::kChannelCount; ++c) {
      levels.Key(core::kChannelTable[static_cast<std::size_t>(c)].caption)
          .String(core::LevelText(session.alarms.LevelNow(satellite, c)));
    }
    levels.EndObject();
    json.Key(core::SatelliteText(satellite)).Raw(line + ", \"levels\": " + levels.Text() + "}");
  }
  json.EndObject();
  return json.Take();
}

}  // namespace web
