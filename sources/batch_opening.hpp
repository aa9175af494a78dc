#pragma once
// The two open commands of the File menu: ResetRecords, the file dialog, then every chosen file
// read in sorted order with the reader of its kind.
//   dialog text "/data\0b.kss\0a.kss"  => FileList {"/data/a.kss", "/data/b.kss"}, read a then b
// While a batch runs, display.batch_running is set; the window disables both commands then, and
// a command that still arrives (from inside a yield) does nothing.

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
// FileList receives the paths, as after a dialog.
void OpenFilesFromCommandLine(core::Session& session, std::vector<std::string> paths);

// The paths of a dialog's file-name text, sorted: the text itself when it holds no NUL,
// otherwise the folder (first text) joined with "/" to each further name.
//   "/d/a.kss" => {"/d/a.kss"}      "/d\0c\0a" => {"/d/a", "/d/c"}
std::vector<std::string> DialogPaths(std::string_view file_names);

// The SatNOGS line-end rule: an export holding no CR LF gets every LF replaced by CR LF, written
// back safely (see ReplaceFileContents). False when the file cannot be read or rewritten; the
// file is then as it was.
bool GiveCrLfLineEnds(const std::string& path);

}  // namespace sources
