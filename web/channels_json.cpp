#include "web/channels_json.hpp"

#include "core/channel_table.hpp"
#include "core/code_tables.hpp"
#include "web/json_writer.hpp"

namespace web {

std::string ChannelsJson() {
  JsonWriter json;
  json.BeginObject().Key("channels").BeginArray();
  for (int c = 0; c < core::kChannelCount; ++c) {
    const core::Channel& channel = core::kChannelTable[static_cast<std::size_t>(c)];
    json.BeginObject()
        .Key("name")
        .String(channel.caption)
        .Key("unit")
        .String(channel.unit)
        .Key("coded")
        .Bool(core::IsCodedChannel(c))
        .EndObject();
  }
  json.EndArray().EndObject();
  return json.Take();
}

}  // namespace web
