#include "ui/recent_files.hpp"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>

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

void RememberRecentFile(const QString& path) { RememberRecentFiles({path}); }

void RememberRecentFiles(const QStringList& paths) {
  QStringList files = RecentFiles();
  const QStringList before = files;
  // Only the last kRecentFileCount paths can stay in the list.
  for (qsizetype i = std::max<qsizetype>(0, paths.size() - kRecentFileCount); i < paths.size();
       ++i) {
    if (paths[i].isEmpty()) continue;
    const QString absolute = QFileInfo(paths[i]).absoluteFilePath();
    files.removeAll(absolute);
    files.prepend(absolute);
  }
  while (files.size() > kRecentFileCount) files.removeLast();
  if (files == before) return;
  QSettings settings = UserSettings();
  settings.setValue(kKey, files);
}

void ForgetRecentFiles() {
  QSettings settings = UserSettings();
  settings.remove(kKey);
}

}  // namespace ui
