#include "ui/recent_files.hpp"

#include <QFileInfo>
#include <QSettings>

namespace ui {

namespace {

const QString kKey = QStringLiteral("recent/files");

QSettings UserSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm-decoder"),
                   QStringLiteral("recent"));
}

}  // namespace

QStringList RecentFiles() {
  QStringList files = UserSettings().value(kKey).toStringList();
  files.removeAll(QString());
  while (files.size() > kRecentFileCount) files.removeLast();  // a hand-edited list
  return files;
}

void RememberRecentFile(const QString& path) {
  if (path.isEmpty()) return;
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList files = RecentFiles();
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > kRecentFileCount) files.removeLast();
  QSettings settings = UserSettings();
  settings.setValue(kKey, files);
}

void ForgetRecentFiles() {
  QSettings settings = UserSettings();
  settings.remove(kKey);
}

}  // namespace ui
