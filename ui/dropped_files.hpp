#pragma once
// What a drop on the window opens: every local file as it is, and for every folder the *.kss
// and *.csv files in it (not in its subfolders), in name order. The files are then read as the
// command line's are: each by what its first bytes show (sources/file_kind.hpp).
//   drop {/d/b.kss, /f}, /f holding x.csv, a.kss, notes.txt  => {/d/b.kss, /f/a.kss, /f/x.csv}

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
