#pragma once
// The folders the file dialogs used last, one per kind of file, kept in the user's own settings
// (QSettings: ~/.config/tlm-decoder/folders.ini on Linux), never in conf.ini, which belongs to
// the station and may be read-only.
//   RememberFolder("open", "/data/pass.kss")  => LastFolder("open") == "/data"

#include <QString>

namespace ui {

// The folder remembered for `kind`, or "" (the dialog's own choice) when none is.
QString LastFolder(const QString& kind);
// Remembers the folder of `path`, a file the operator chose.
void RememberFolder(const QString& kind, const QString& path);

}  // namespace ui
