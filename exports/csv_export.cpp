#include "exports/csv_export.hpp"

#include <algorithm>

#include "core/record_display.hpp"
#include "exports/export_path.hpp"
#include "exports/file_output.hpp"

namespace exports {
namespace {

// Enough for an RxTime stamp and 34 values of up to ten digits; one reserve for the whole table.
constexpr std::size_t kTypicalLineLength = 32 + core::kChannelCount * 8;

}  // namespace

std::string CsvTable(const core::Session& session) {
  const int lines = std::min(session.display.navigator.maximum, session.records.FilledSlots());
  std::string text;
  text.reserve(kTypicalLineLength * static_cast<std::size_t>(std::max(lines, 0) + 1));
  text += "time;";
  for (const std::string& caption : session.display.channel_buttons) {
    text += caption;
    text += ';';
  }
  text += "\r\n";
  for (int n = 1; n <= lines; ++n) {
    const core::TelemetryRecord& record = *session.records.Slot(n);
    text += record.rx_time;
    text += ';';
    for (const double value : record.values) {
      core::AppendNumberText(text, value);
      text += ';';
    }
    text += "\r\n";
  }
  return text;
}

std::string CsvPath(const core::Session& session) {
  // Only reading a file puts a .csv name into CurrentPath (the defaults of the report and the
  // screenshot end in .tlm and .bmp), so an output equal to it is always an input.
  return ExportPath(session.current_path, "csv", true);
}

ExportResult WriteCSVFile_Click(core::Session& session) {
  if (session.current_path.empty()) {
    session.display.status_line = kNoInputFileText;
    return ExportResult::kNoInput;
  }
  return WriteExportFile(CsvPath(session), CsvTable(session), session.display.status_line);
}

}  // namespace exports
