#include "web/series_json.hpp"

#include "core/channel_table.hpp"
#include "web/json_writer.hpp"

namespace web {

std::string SeriesJson(const SeriesQuery& query, std::size_t records,
                       const std::vector<SeriesPoint>& points) {
  const core::Channel& channel = core::kChannelTable[static_cast<std::size_t>(query.channel)];
  JsonWriter json;
  json.BeginObject()
      .Key("satellite")
      .String(core::SatelliteText(query.satellite))
      .Key("channel")
      .String(channel.caption)
      .Key("unit")
      .String(channel.unit)
      .Key("from_ms")
      .Integer(query.span.from_ms)
      .Key("to_ms")
      .Integer(query.span.to_ms)
      .Key("step_ms")
      .Integer(query.span.StepMs())
      .Key("records")
      .Integer(static_cast<std::int64_t>(records))
      .Key("points")
      .BeginArray();
  for (const SeriesPoint& point : points) {
    json.BeginArray().Integer(point.t_ms).Number(point.low).Number(point.high).EndArray();
  }
  json.EndArray().EndObject();
  return json.Take();
}

}  // namespace web
