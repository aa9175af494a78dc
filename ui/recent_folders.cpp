#include "ui/recent_folders.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace ui {

namespace {

QSettings UserSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm-decoder"),
                   QStringLiteral("folders"));
}

QString Key(const QString& kind) { return QStringLiteral("last_folder/") + kind; }

}  // namespace

QString LastFolder(const QString& kind) {
  const QString folder = UserSettings().value(Key(kind)).toString();
  // A folder removed since would leave the dialog somewhere arbitrary.
  return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void RememberFolder(const QString& kind, const QString& path) {
  if (path.isEmpty()) return;
  QSettings settings = UserSettings();
  settings.setValue(Key(kind), QFileInfo(path).absolutePath());
}

}  // namespace ui
