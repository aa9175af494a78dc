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

exports::OwnOutputTest IsOwnOutput(ExportKind kind) {
  switch (kind) {
    case ExportKind::kCsv:
      return exports::IsCsvTableLine;
    case ExportKind::kJsonLines:
      return exports::IsJsonLinesLine;
    case ExportKind::kTlmReport:
      break;
  }
  return exports::IsTlmReportLine;
}

QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

exports::ExportProposal SuggestedExport(const core::Session& session, ExportKind kind,
                                        const exports::ExportFolders& folders) {
  const std::optional<std::string> own =
      session.current_path.empty() ? std::nullopt : OwnChoice(session, kind);
  return exports::ProposeExport(session, TextsOf(kind).extension, folders, own);
}

exports::SaveCheck CheckExportPath(const core::Session& session, ExportKind kind,
                                   const QString& path) {
  // The export writes the chosen name with its own extension.
  const std::string written =
      exports::ReplaceExtension(QFile::encodeName(path).toStdString(), TextsOf(kind).extension);
  return exports::CheckSavePath(written, session.display.file_list, IsOwnOutput(kind));
}

void ExportWithQuestion(core::Session& session, ExportKind kind, const ExportQuestion& ask,
                        const std::function<void()>& write, const exports::ExportFolders& folders) {
  const ExportTexts texts = TextsOf(kind);
  const exports::ExportProposal proposal = SuggestedExport(session, kind, folders);
  const QString suggested = FromPath(proposal.path);
  const SavePathCheck check = [&session, kind](const QString& path) {
    return CheckExportPath(session, kind, path);
  };
  const std::optional<QString> chosen = ask ? ask(QString::fromLatin1(texts.caption), suggested,
                                                  QString::fromLatin1(texts.filter), check)
                                            : std::optional<QString>(suggested);
  if (!chosen || chosen->isEmpty() || !write) return;
  const std::string path = QFile::encodeName(*chosen).toStdString();
  // The dialog answers with an absolute path, the export may have named a relative one.
  const bool same =
      QFileInfo(*chosen).absoluteFilePath() == QFileInfo(suggested).absoluteFilePath();
  if (same && proposal.own_choice) {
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
