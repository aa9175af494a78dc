#pragma once
// The two open commands of the File menu: ResetRecords, the file dialog, then every chosen file
// read in sorted order with the reader of its kind.
//   dialog text "/data\0b.kss\0a.kss"  => FileList {"/data/a.kss", "/data/b.kss"}, read a then b

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"

namespace sources {

inline constexpr std::string_view kTooManyFilesMessage = "Es wurden zu viele Dateien ausgewählt!";

// What the file-open dialog gave: one full path, or the folder and the names separated by NUL
// characters; a cancel; a selection whose text exceeds 2048 characters; any other failure.
struct DialogOutcome {
  enum class Kind { kChosen, kCancelled, kSelectionTooLong, kFailed };
  Kind kind = Kind::kCancelled;
  std::string file_names;
};

// The dialog is shown after ResetRecords, so the command gets a function that shows it.
using ShowOpenDialog = std::function<DialogOutcome()>;

void MnuOpenKISSFile_Click(core::Session& session, const ShowOpenDialog& show_dialog);
void MnuOpenServerLog_Click(core::Session& session, const ShowOpenDialog& show_dialog);

// `tlm-decoder FILE...`: one ResetRecords, then every file in sorted order; a name ending in
// ".csv" (any case) is a SatNOGS export with its line-end rule, anything else a KISS capture.
void OpenFilesFromCommandLine(core::Session& session, std::vector<std::string> paths);

}  // namespace sources
