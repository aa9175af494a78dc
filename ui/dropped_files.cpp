#include "ui/dropped_files.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ui {

namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

std::vector<std::string> DroppedPaths(const QList<QUrl>& urls) {
  std::vector<std::string> paths;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!QFileInfo(path).isDir()) {
      paths.push_back(LocalPath(path));
      continue;
    }
    const QDir folder(path);
    const QStringList names =
        folder.entryList({QStringLiteral("*.kss"), QStringLiteral("*.csv")},
                         QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) paths.push_back(LocalPath(folder.filePath(name)));
  }
  return paths;
}

bool CarriesLocalFiles(const QList<QUrl>& urls) {
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

}  // namespace ui
