#include "ui/export_dialog.hpp"

#include <QFile>
#include <QFileInfo>

#include "exports/csv_export.hpp"
#include "exports/export_path.hpp"
#include "exports/jsonl_export.hpp"
#include "exports/tlm_report.hpp"

namespace ui {

namespace {

struct ExportTexts {
  const char* extension;
  const char* caption;
  const char* filter;
};

ExportTexts TextsOf(ExportKind kind) {
  switch (kind) {
    case ExportKind::kCsv:
      return {"csv", "Write CSV File", "CSV tables (*.csv);;All Files (*)"};
    case ExportKind::kJsonLines:
      return {"jsonl", "Write JSON File", "JSON Lines (*.jsonl);;All Files (*)"};
    case ExportKind::kTlmReport:
      break;
  }
  return {"tlm", "Write TLM File", "TLM reports (*.tlm);;All Files (*)"};
}

std::optional<std::string> OwnChoice(const core::Session& session, ExportKind kind) {
  switch (kind) {
    case ExportKind::kCsv:
      return exports::CsvPath(session);
    case ExportKind::kJsonLines:
      return exports::JsonlPath(session);
    case ExportKind::kTlmReport:
      break;
  }
  return exports::TlmPath(session);
}

QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

std::string SuggestedExportPath(const core::Session& session, ExportKind kind) {
  const char* extension = TextsOf(kind).extension;
  if (session.current_path.empty()) {
    const std::string& satellite = session.display.satellite_name;
    return (satellite.empty() ? std::string("telemetry") : satellite) + "." + extension;
  }
  return OwnChoice(session, kind)
      .value_or(exports::CandidateExportPath(session.current_path, extension, 0));
}

void ExportWithQuestion(core::Session& session, ExportKind kind, const ExportQuestion& ask,
                        const std::function<void()>& write) {
  const ExportTexts texts = TextsOf(kind);
  const std::string suggested = SuggestedExportPath(session, kind);
  const std::optional<QString> chosen =
      ask ? ask(QString::fromLatin1(texts.caption), FromPath(suggested),
                QString::fromLatin1(texts.filter))
          : std::optional<QString>(FromPath(suggested));
  if (!chosen || chosen->isEmpty() || !write) return;
  const std::string path = QFile::encodeName(*chosen).toStdString();
  // The dialog answers with an absolute path, the export may have named a relative one.
  const bool same =
      QFileInfo(*chosen).absoluteFilePath() == QFileInfo(FromPath(suggested)).absoluteFilePath();
  if (same && !session.current_path.empty()) {
    write();  // the export's own choice, made again the same way
    return;
  }
  // The chosen file stands in for the one that was read while the export names its output.
  const std::string read_path = session.current_path;
  session.current_path = path;
  write();
  session.current_path = read_path;
}

}  // namespace ui
