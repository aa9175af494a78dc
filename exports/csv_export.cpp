#include "exports/csv_export.hpp"

#include "core/record_display.hpp"

namespace exports {
namespace {

// Enough for an RxTime stamp and 34 values of up to ten digits.
constexpr std::size_t kTypicalLineLength = 32 + core::kChannelCount * 8;

std::string HeaderLine(const core::Session& session) {
  std::string text = "time;";
  for (const std::string& caption : session.display.channel_buttons) {
    text += caption;
    text += ';';
  }
  text += "\r\n";
  return text;
}

}  // namespace

// A reception time is whatever text its source held. One that holds the separator, a quote or a
// line break would split its row or its field, so it alone is written as a quoted field with its
// quotes doubled; every other field goes out as it is, as the table always was.
void AppendCsvField(std::string& text, std::string_view field) {
  if (field.find_first_of(";\"\r\n") == std::string_view::npos) {
    text += field;
    return;
  }
  text += '"';
  for (const char c : field) {
    if (c == '"') text += '"';
    text += c;
  }
  text += '"';
}

std::string CsvTable(const core::Session& session) {
  const int lines = ExportedRecordCount(session);
  std::string text;
  text.reserve(kTypicalLineLength * static_cast<std::size_t>(lines + 1));
  text += HeaderLine(session);
  for (int n = 1; n <= lines; ++n) AppendCsvRow(text, *session.records.Slot(n));
  return text;
}

void AppendCsvRow(std::string& text, const core::TelemetryRecord& record) {
  AppendCsvField(text, record.rx_time.view());
  text += ';';
  for (const double value : record.values) {
    core::AppendNumberText(text, value);
    text += ';';
  }
  text += "\r\n";
}

std::string CsvHeader() {
  std::string header = "time;";
  for (const core::Channel& channel : core::kChannelTable) {
    header += channel.caption;
    header += ';';
  }
  return header;
}

bool IsCsvTableLine(std::string_view first_line) { return first_line == CsvHeader(); }

RecordFormat CsvFormat(const core::Session& session) {
  return {"csv", IsCsvTableLine, HeaderLine(session), AppendCsvRow, {}};
}

std::optional<std::string> CsvPath(const core::Session& session) {
  return RecordFilePath(session, CsvFormat(session));
}

ExportResult WriteCsvFile(core::Session& session) {
  return WriteRecordFile(session, CsvFormat(session));
}

}  // namespace exports
