#pragma once
// File > Open Recent: the last kRecentFileCount files and folders read (a folder as itself, not
// its files: sources/recent_entries.hpp), newest first, kept in the user's own
// settings (QSettings: ~/.config/tlm-decoder/recent.ini on Linux, under $XDG_CONFIG_HOME when
// set), never in conf.ini, which belongs to the station and may be read-only.
//   remembered a, b, a  => {a, b}          an 11th file pushes out the oldest

#include <QString>
#include <QStringList>

namespace ui {

inline constexpr int kRecentFileCount = 10;

QStringList RecentFiles();
// Puts the absolute `path` first; it leaves its older place.
void RememberRecentFile(const QString& path);
// The same for every path in turn, the last one first, with one write of the settings: an
// archive of a thousand files must not write them a thousand times.
void RememberRecentFiles(const QStringList& paths);
void ForgetRecentFiles();

}  // namespace ui
