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

#include "sources/batch_opening.hpp"

class QWidget;

namespace ui {

inline constexpr std::size_t kMaxSelectionText = 2048;

// The filter lists of the two commands.
inline const QString kKissFileFilter = QStringLiteral("KISS Files (*.kss);;All Files (*)");
inline const QString kSatnogsFileFilter = QStringLiteral("Log Files (*.csv);;All Files (*)");

// The chosen paths (all from one folder, as the dialog gives them) as the dialog's outcome.
sources::DialogOutcome DialogOutcomeFromPaths(const QStringList& paths);

// Shows the dialog and waits for the operator.
sources::DialogOutcome ShowOpenDialog(QWidget* parent, const QString& filter);

}  // namespace ui
