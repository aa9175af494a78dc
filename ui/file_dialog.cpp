#include "ui/file_dialog.hpp"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "ui/recent_folders.hpp"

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
  const QStringList paths =
      QFileDialog::getOpenFileNames(parent, QString(), LastFolder(kOpenFolder), filter);
  if (!paths.isEmpty()) RememberFolder(kOpenFolder, paths.front());
  return DialogOutcomeFromPaths(paths);
}

std::optional<QString> ShowFolderDialog(QWidget* parent) {
  const QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("Open Folder"),
                                                           LastFolder(kOpenFolder));
  if (folder.isEmpty()) return std::nullopt;
  // The folder that holds it is remembered, so the dialog opens where it can be chosen again.
  RememberFolder(kOpenFolder, folder);
  return folder;
}

QString ShowSaveDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& start) {
  QString chosen_filter;
  // The writer refuses an existing file itself, with its reason; the dialog asks nothing.
  QString path = QFileDialog::getSaveFileName(
      parent, caption, start.isEmpty() ? LastFolder(kSaveFolder) : start, filter, &chosen_filter,
      QFileDialog::DontConfirmOverwrite);
  if (path.isEmpty()) return path;
  path = WithFilterExtension(path, chosen_filter);
  RememberFolder(kSaveFolder, path);
  return path;
}

QString ShowSaveDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& start, const SavePathCheck& check) {
  CheckedSaveDialog dialog(parent, caption, start.isEmpty() ? LastFolder(kSaveFolder) : start,
                           filter, check);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QString path = dialog.ChosenPath();
  if (!path.isEmpty()) RememberFolder(kSaveFolder, path);
  return path;
}

}  // namespace ui
