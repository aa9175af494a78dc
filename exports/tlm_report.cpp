#include "exports/tlm_report.hpp"

#include "core/status_line.hpp"
#include "exports/export_path.hpp"

namespace exports {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kRule = "=======================================================";

}  // namespace

std::string PrintableMessage(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) continue;
    out += byte < 32 || byte == 127 ? '.' : c;
  }
  return out;
}

std::string TlmReport(const core::DisplayModel& display) {
  std::string text;
  text.reserve(4096);
  const auto line = [&text](std::string_view content) {
    text += content;
    text += kLineEnd;
  };
  text += display.satellite_name;
  text += kReportTitle;
  text += "   ";
  line(kReportNotice);
  line(kRule);
  line("");
  line(display.obc_time_label);
  line("");
  for (int c = 0; c < core::kChannelCount; ++c) {
    text += display.channel_buttons[c];
    text += ": ";
    text += display.value_fields[c];
    text += ' ';
    line(display.unit_labels[c]);
  }
  line("");
  line("HAM message:");
  line(PrintableMessage(display.message_text));
  return text;
}

bool IsTlmReportLine(std::string_view first_line) {
  std::string ending(kReportTitle);
  ending += "   ";
  ending += kReportNotice;
  return first_line.ends_with(ending);
}

std::optional<std::string> TlmPath(const core::Session& session) {
  return ChooseExportPath(session.current_path, "tlm", session.display.file_list, IsTlmReportLine);
}

ExportResult WriteTlmReport(core::Session& session) {
  if (session.current_path.empty()) session.current_path = session.display.satellite_name + ".tlm";
  const std::optional<std::string> path = TlmPath(session);
  ExportResult result;
  if (!path) {
    const std::string first = CandidateExportPath(session.current_path, "tlm", 0);
    result = ShowExportOutcome(first, NoFreeNameReason(first), session.display.status_line);
  } else {
    result = WriteExportFile(*path, TlmReport(session.display), session.display.status_line);
  }
  if (result != ExportResult::kWritten) core::MarkFailure(session.display);
  return result;
}

}  // namespace exports
