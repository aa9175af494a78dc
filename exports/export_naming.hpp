#pragma once
// Where the Save As dialog of an export starts, and what it says of a file chosen there. The name
// says what is exported; the folder is the one saved to last, else the one of what was read,
// else the capture folder, so an export after a live session never lands in whatever folder the
// program was started from.
//   one file read, /data/pass.kss, no folder saved to yet => the export's own choice beside it
//   ... saved to /out before                             => /out/pass.csv
//   a folder read, /arch/2026-12-01.kss ... /arch/2026-12-31.kss => /arch's folder/arch.csv
//   a live session, first beacon 2026-12-14 17:19:30 UTC => <capture folder>/live-2026-12-14.csv
//
// A file chosen in the dialog is checked before the dialog closes: a free name is taken, an
// earlier output of the same export is replaced once the operator agrees, and anything else
// (a file the program did not write, an input, a folder or device) is refused with the reason.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"
#include "exports/export_path.hpp"

namespace exports {

struct ExportFolders {
  std::string last;     // the folder the save dialogs used last, "" when none
  std::string capture;  // where live captures go, "" when none
};

struct ExportProposal {
  std::string path;
  // The export's own choice beside the file read: Enter writes exactly what the export would
  // write without a dialog.
  bool own_choice = false;
};

// `own_choice` the export's own path beside CurrentPath (nullopt when no name is free there).
ExportProposal ProposeExport(const core::Session& session, std::string_view extension,
                             const ExportFolders& folders,
                             const std::optional<std::string>& own_choice);

// What a file chosen in the save dialog is to the export.
struct SaveCheck {
  enum class Verdict { kFree, kReplaceOwn, kRefused };
  Verdict verdict = Verdict::kFree;
  std::string reason;  // kReplaceOwn: the question; kRefused: why
};

SaveCheck CheckSavePath(const std::string& path, const std::vector<std::string>& inputs,
                        const OwnOutputTest& is_own);

}  // namespace exports
