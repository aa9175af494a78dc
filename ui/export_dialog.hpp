#pragma once
// Save As for the export commands (TLM File > Write CSV File, Write JSON File, Write TLM File).
// The dialog starts at the name and folder the export would take by itself (beside the file
// that was read, see exports/export_path.hpp), so Enter writes exactly that. Another name or
// folder stands in for the file that was read: the export is named after it with its own
// extension, and the never-replace rule holds there too, so a file the decoder did not write
// is kept and the export goes to the next free name, which StatusLine names.
//   read /data/pass.kss, Enter                 => /data/pass.csv (as without a dialog)
//   read /data/pass.kss, chooses /home/u/x.csv => /home/u/x.csv
//   ... /home/u/x.csv is the operator's file   => /home/u/x_decoded.csv, x.csv kept
//   cancel                                     => nothing written, StatusLine as it was

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "core/session.hpp"

namespace ui {

enum class ExportKind { kCsv, kJsonLines, kTlmReport };

// The dialog: caption, the path it starts at and the filter list; the chosen path, or nullopt
// when cancelled. Tests answer it.
using ExportQuestion = std::function<std::optional<QString>(
    const QString& caption, const QString& suggested, const QString& filter)>;

// The path the export would write now, without a dialog: its own choice beside CurrentPath, or
// (when no name is free there) the plain name, for the operator to choose elsewhere. Without a
// file read, a name after the satellite in the current folder.
std::string SuggestedExportPath(const core::Session& session, ExportKind kind);

// Asks `ask`, then runs `write` (the export, which names its output after CurrentPath) for the
// path chosen; nothing when cancelled. CurrentPath is the same afterwards.
void ExportWithQuestion(core::Session& session, ExportKind kind, const ExportQuestion& ask,
                        const std::function<void()>& write);

}  // namespace ui
