#include "ui/dropped_files.hpp"

#include <QFile>

namespace ui {

namespace {

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

std::vector<std::string> DroppedPaths(const QList<QUrl>& urls) {
  std::vector<std::string> paths;
  for (const QUrl& url : urls) {
    if (url.isLocalFile()) paths.push_back(LocalPath(url.toLocalFile()));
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
