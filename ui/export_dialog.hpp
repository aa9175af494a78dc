#pragma once
// Save As for the export commands (TLM File > Write CSV File, Write JSON File, Write TLM File).
// The dialog starts at a name that says what is exported, in the folder saved to last
// (exports/export_naming.hpp); with no folder saved to yet and one file read, at the name the
// export would take by itself beside it (exports/export_path.hpp), so Enter writes exactly
// that. Another name or folder stands in for the file that was read: the export is named after
// it with its own extension. The dialog refuses a file the decoder did not write before it
// closes, and asks before replacing an earlier export; should the file change meanwhile, the
// never-replace rule still holds and the export goes to the next free name, which StatusLine
// names.
//   read /data/pass.kss, Enter                 => /data/pass.csv (as without a dialog)
//   read /data/pass.kss, chooses /home/u/x.csv => /home/u/x.csv
//   ... /home/u/x.csv is the operator's file   => refused in the dialog, x.csv kept
//   after a live session, Enter                => <capture folder>/live-2026-12-14.csv
//   cancel                                     => nothing written, StatusLine as it was

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/session.hpp"
#include "exports/export_naming.hpp"
#include "ui/checked_save_dialog.hpp"

namespace ui {

enum class ExportKind { kCsv, kJsonLines, kTlmReport };

// The dialog: caption, the path it starts at, the filter list and the check of a chosen file
// (ui/checked_save_dialog.hpp); the chosen path, or nullopt when cancelled. Tests answer it.
using ExportQuestion =
    std::function<std::optional<QString>(const QString& caption, const QString& suggested,
                                         const QString& filter, const SavePathCheck& check)>;

// Where the dialog starts (exports::ProposeExport): the export's own choice beside CurrentPath
// when that is where it proposes to write (the plain name when no name is free there).
exports::ExportProposal SuggestedExport(const core::Session& session, ExportKind kind,
                                        const exports::ExportFolders& folders);

// What a file chosen for the export `kind` is (exports::CheckSavePath).
exports::SaveCheck CheckExportPath(const core::Session& session, ExportKind kind,
                                   const QString& path);

// Asks `ask`, then runs `write` (the export, which names its output after CurrentPath) for the
// path chosen; nothing when cancelled. CurrentPath is the same afterwards.
void ExportWithQuestion(core::Session& session, ExportKind kind, const ExportQuestion& ask,
                        const std::function<void()>& write,
                        const exports::ExportFolders& folders = {});

}  // namespace ui
