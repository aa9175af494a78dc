#include "exports/csv_export.hpp"

#include <algorithm>

#include "core/record_display.hpp"
#include "exports/export_path.hpp"
#include "exports/file_output.hpp"

namespace exports {
namespace {

// Enough for an RxTime stamp and 34 values of up to ten digits.
constexpr std::size_t kTypicalLineLength = 32 + core::kChannelCount * 8;
// The command writes the table in pieces of about this size, so a table of many records never
// has to sit in memory whole.
constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

// Record lines: 1 to the navigator's maximum, leaving out slots that never held a record.
int RecordLines(const core::Session& session) {
  return std::max(std::min(session.display.navigator.maximum, session.records.FilledSlots()), 0);
}

void AppendHeader(std::string& text, const core::Session& session) {
  text += "time;";
  for (const std::string& caption : session.display.channel_buttons) {
    text += caption;
    text += ';';
  }
  text += "\r\n";
}

void AppendRecordLine(std::string& text, const core::TelemetryRecord& record) {
  text += record.rx_time;
  text += ';';
  for (const double value : record.values) {
    core::AppendNumberText(text, value);
    text += ';';
  }
  text += "\r\n";
}

}  // namespace

std::string CsvTable(const core::Session& session) {
  const int lines = RecordLines(session);
  std::string text;
  text.reserve(kTypicalLineLength * static_cast<std::size_t>(lines + 1));
  AppendHeader(text, session);
  for (int n = 1; n <= lines; ++n) AppendRecordLine(text, *session.records.Slot(n));
  return text;
}

void AppendCsvRow(std::string& text, const core::TelemetryRecord& record) {
  AppendRecordLine(text, record);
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

std::optional<std::string> CsvPath(const core::Session& session) {
  return ChooseExportPath(session.current_path, "csv", session.display.file_list, IsCsvTableLine);
}

ExportResult WriteCsvFile(core::Session& session) {
  if (session.current_path.empty()) {
    session.display.status_line = kNoInputFileText;
    return ExportResult::kNoInput;
  }
  const std::optional<std::string> chosen = CsvPath(session);
  if (!chosen) {
    const std::string first = CandidateExportPath(session.current_path, "csv", 0);
    return ShowExportOutcome(first, NoFreeNameReason(first), session.display.status_line);
  }
  const std::string& path = *chosen;
  ExportFile file(path);
  std::string piece;
  piece.reserve(kPieceBytes + kTypicalLineLength);
  AppendHeader(piece, session);
  const int lines = RecordLines(session);
  for (int n = 1; n <= lines; ++n) {
    AppendRecordLine(piece, *session.records.Slot(n));
    if (piece.size() >= kPieceBytes) {
      file.Write(piece);
      piece.clear();
    }
  }
  file.Write(piece);
  return ShowExportOutcome(path, file.Commit(), session.display.status_line);
}

}  // namespace exports
