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
  row[2] = kFieldTable[static_cast<std::size_t>(change.channel)].caption;
  AppendNumberText(row[3], change.value);
  row[4] = LevelText(change.from);
  row[5] = LevelText(change.to);
  return row;
}

}  // namespace core
