#include "core/record_display.hpp"

#include <charconv>
#include <cmath>

#include "core/beacon_decoder.hpp"
#include "core/code_tables.hpp"
#include "core/persisted_levels.hpp"
#include "core/reception_time.hpp"

namespace core {

void AppendNumberText(std::string& out, double value) {
  char buffer[64];
  // Stored values are whole numbers; shortest round-trip form keeps them free of exponents.
  if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) {
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
    out.append(buffer, static_cast<std::size_t>(end - buffer));
    return;
  }
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

std::string NumberText(double value) {
  std::string text;
  AppendNumberText(text, value);
  return text;
}

void ShowRecord(Session& session, int n) {
  if (n == 0) return;
  const TelemetryRecord* record = session.records.Slot(n);
  if (record == nullptr) return;
  DisplayModel& display = session.display;
  const LimitTable& limits = session.alarms.Limits();
  display.value_levels = PersistedLevels(session, n);
  for (int c = 0; c < kChannelCount; ++c) {
    const double v = record->values[c];
    const auto& channel_limits = limits[static_cast<std::size_t>(c)];
    display.value_own_levels[c] = channel_limits ? LevelOf(*channel_limits, v) : Level::kNormal;
    if (IsCodedChannel(c)) {
      if (auto text = CodeText(c, v)) display.value_fields[c] = *text;
    } else {
      display.value_fields[c] = NumberText(v);
    }
  }
  display.obc_time_label = "OBC Timestamp: " + ObcTimeText(*record, session.date_format);
  display.rx_time_label =
      "RX Timestamp: " + ReceptionText(record->rx_time.view(), session.date_format);
  ShowRecordTexts(session, n, *record);
}

void ShowRecordTexts(Session& session, int n, const TelemetryRecord& record) {
  DisplayModel& display = session.display;
  display.satellite_name = SatelliteText(record.satellite);
  const RecordTexts* texts = session.record_texts.For(n);
  const std::string source = SenderCallsign(record.sender);
  display.address_text =
      texts == nullptr || source.empty() ? source : source + "->" + texts->destination;
  if (texts != nullptr) {
    display.message_text = texts->message;
  } else {
    display.message_text.clear();
  }
}

bool ShownValuesStale(const Session& session) {
  const int n = session.display.navigator.value;
  if (n < 1 || n > session.RecordCount()) return false;
  return session.alarms.IsStale(session.records.Slot(n)->satellite);
}

}  // namespace core
