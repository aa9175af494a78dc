#include "core/session.hpp"

namespace core {

void InitChannels(Session& session) {
  for (int i = 0; i < kChannelCount; ++i) {
    session.display.channel_buttons[i] = kChannelTable[i].caption;
  }
  for (int i = 0; i < kChannelCount; ++i) {
    if (!kChannelTable[i].unit.empty()) session.display.unit_labels[i] = kChannelTable[i].unit;
  }
}

void ResetRecords(Session& session) {
  InitChannels(session);
  for (auto& field : session.display.value_fields) field.clear();
  session.records.ResetCount();
  session.display.frame_log.Clear();
}

}  // namespace core
