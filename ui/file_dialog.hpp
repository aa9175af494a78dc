#pragma once
// The file-open dialog of the two open commands: a filter list, multiple selection, and the
// outcome the batch opening expects.
//   {"/data/a.kss"}                => kChosen "/data/a.kss"
//   {"/data/b.kss", "/data/a.kss"} => kChosen "/data\0b.kss\0a.kss" (folder, then the names)
//   nothing chosen                 => kCancelled
//   text longer than 2048          => kSelectionTooLong

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

#include "sources/batch_opening.hpp"
#include "ui/checked_save_dialog.hpp"

class QWidget;

namespace ui {

inline constexpr std::size_t kMaxSelectionText = 2048;

// The filter lists of the two commands.
inline const QString kKissFileFilter = QStringLiteral("KISS Files (*.kss);;All Files (*)");
inline const QString kSatnogsFileFilter = QStringLiteral("Log Files (*.csv);;All Files (*)");

// The chosen paths (all from one folder, as the dialog gives them) as the dialog's outcome.
sources::DialogOutcome DialogOutcomeFromPaths(const QStringList& paths);

// The kinds of folder remembered (recent_folders.hpp): where files were opened and saved.
inline const QString kOpenFolder = QStringLiteral("open");
inline const QString kSaveFolder = QStringLiteral("save");

// Shows the dialog, starting in the folder opened last, and waits for the operator.
sources::DialogOutcome ShowOpenDialog(QWidget* parent, const QString& filter);

// File > Open Folder's dialog, starting in the folder opened last: the chosen folder, nothing
// when cancelled.
std::optional<QString> ShowFolderDialog(QWidget* parent);

// The save dialog, starting at `start` (a folder or a file's path), or without one in the
// folder saved to last: the chosen path, "" when cancelled.
QString ShowSaveDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& start = QString());
// The same, checking the chosen file before the dialog closes (ui/checked_save_dialog.hpp).
QString ShowSaveDialog(QWidget* parent, const QString& caption, const QString& filter,
                       const QString& start, const SavePathCheck& check);

}  // namespace ui
