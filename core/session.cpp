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
  DisplayModel& display = session.display;
  for (auto& field : display.value_fields) field.clear();
  display.value_levels.fill(Level::kNormal);
  display.value_own_levels.fill(Level::kNormal);
  session.records.Clear();
  session.record_texts.Clear();
  display.frame_log.Clear();
  for (std::string* text :
       {&display.address_text, &display.satellite_name, &display.message_text,
        &display.obc_time_label, &display.rx_time_label, &display.chart_frame_caption}) {
    text->clear();
  }
  display.record_counter = kNoRecordsCounter;
  display.navigator = Navigator{.minimum = 1, .value = 1, .maximum = 0};
  const std::uint64_t revision = display.chart.revision;
  display.chart = ChartDescription{};
  display.chart.revision = revision + 1;
  session.current_rx_time.clear();
  session.frame_buffer = FrameBuffer{};
  session.alarms.Reset();
}

}  // namespace core
