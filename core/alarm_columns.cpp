#include "core/alarm_columns.hpp"

#include "core/reception_time.hpp"
#include "core/record_display.hpp"

namespace core {

AlarmRow AlarmColumns(const Alarm& alarm, const RegionalDateFormat& format) {
  const LevelChange& change = alarm.change;
  AlarmRow row;
  row[0] = ReceptionText(alarm.rx_time, format);
  const std::string_view satellite = SatelliteText(change.satellite);
  row[1] = satellite.empty() ? "other" : satellite;
  switch (alarm.kind) {
    case AlarmKind::kLevel:
      row[2] = kFieldTable[static_cast<std::size_t>(change.channel)].caption;
      AppendNumberText(row[3], change.value);
      row[4] = LevelText(change.from);
      break;
    case AlarmKind::kStale:
      // A satellite, not a channel: what the rule saw stands in the value's place.
      row[3] = StaleText(alarm);
      row[4] = "fresh";
      break;
    case AlarmKind::kFresh:
      row[3] = StaleText(alarm);
      row[4] = "stale";
      break;
  }
  row[5] = AlarmLevelText(alarm);
  return row;
}

}  // namespace core
