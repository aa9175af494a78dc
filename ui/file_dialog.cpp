#include "ui/file_dialog.hpp"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace ui {

sources::DialogOutcome DialogOutcomeFromPaths(const QStringList& paths) {
  sources::DialogOutcome outcome;
  if (paths.isEmpty()) {
    outcome.kind = sources::DialogOutcome::Kind::kCancelled;
    return outcome;
  }
  std::string text;
  if (paths.size() == 1) {
    text = QFile::encodeName(paths.front()).toStdString();
  } else {
    text = QFile::encodeName(QFileInfo(paths.front()).absolutePath()).toStdString();
    for (const QString& path : paths) {
      text.push_back('\0');
      text += QFile::encodeName(QFileInfo(path).fileName()).toStdString();
    }
  }
  if (text.size() > kMaxSelectionText) {
    outcome.kind = sources::DialogOutcome::Kind::kSelectionTooLong;
    return outcome;
  }
  outcome.kind = sources::DialogOutcome::Kind::kChosen;
  outcome.file_names = std::move(text);
  return outcome;
}

sources::DialogOutcome ShowOpenDialog(QWidget* parent, const QString& filter) {
  return DialogOutcomeFromPaths(
      QFileDialog::getOpenFileNames(parent, QString(), QString(), filter));
}

}  // namespace ui
