#pragma once
// What a drop on the window opens: every local file and folder, read as the command line's
// are: a folder gives the *.kss and *.csv files in it, in name order (sources/folder_inputs.hpp),
// and each file is read by what its first bytes show (sources/file_kind.hpp).
//   drop {file:///d/b.kss, file:///f, https://x/y.kss}  => {/d/b.kss, /f}

#include <QList>
#include <QUrl>
#include <string>
#include <vector>

namespace ui {

std::vector<std::string> DroppedPaths(const QList<QUrl>& urls);

// Whether a drag carries anything DroppedPaths would open a file from (local files or
// folders).
bool CarriesLocalFiles(const QList<QUrl>& urls);

}  // namespace ui
