#include "exports/tlm_report.hpp"

#include <algorithm>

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

std::string TlmPath(const core::Session& session) {
  const auto& files = session.display.file_list;
  const bool was_read = std::find(files.begin(), files.end(), session.current_path) != files.end();
  return ExportPath(session.current_path, "tlm", was_read);
}

ExportResult WriteTLMFile_Click(core::Session& session) {
  if (session.current_path.empty()) session.current_path = session.display.satellite_name + ".tlm";
  return WriteExportFile(TlmPath(session), TlmReport(session.display), session.display.status_line);
}

}  // namespace exports
