#pragma once
// The two open commands of the File menu: the file dialog, then every chosen file read in sorted
// order with the reader of its kind, and StatusLine saying what each gave (summary first, see
// sources/open_summary.hpp). ResetRecords runs once, just before the first file that opens is
// read: a cancelled dialog, a file of the other kind or one that cannot be opened leaves the
// records, alarms, chart and title as they were, and the status line says why.
//   dialog text "/data\0b.kss\0a.kss"  => FileList {"/data/a.kss", "/data/b.kss"}, read a then b
// No file is ever written: an export with LF or CR line ends is read as it is.
// While a batch runs, display.batch_running is set; the window disables both commands then, and
// a command that still arrives (from inside a yield) does nothing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"
#include "sources/file_kind.hpp"
#include "sources/open_outcome.hpp"

namespace sources {

inline constexpr std::string_view kTooManyFilesMessage = "Es wurden zu viele Dateien ausgewählt!";

// What the file-open dialog gave: one full path, or the folder and the names separated by NUL
// characters; a cancel; a selection whose text exceeds 2048 characters; any other failure.
struct DialogOutcome {
  enum class Kind { kChosen, kCancelled, kSelectionTooLong, kFailed };
  Kind kind = Kind::kCancelled;
  std::string file_names;
};

// The command gets a function that shows the dialog.
using ShowOpenDialog = std::function<DialogOutcome()>;

// The commands return what was read; StatusLine holds OpenSummaryText of it afterwards, its
// tooltip OpenDetailsText, and display.opened_subject what the title names.
OpenOutcome OpenKissFiles(core::Session& session, const ShowOpenDialog& show_dialog);
// Ends at the first export it cannot read; the records read so far stay.
OpenOutcome OpenSatnogsFiles(core::Session& session, const ShowOpenDialog& show_dialog);

// The commands as the window names them, for a file given to the wrong one.
inline constexpr std::string_view kOpenKissCommand = "File > Open KISS File";
inline constexpr std::string_view kOpenSatnogsCommand = "File > Open SatNOGS CSV";

// `tlm-decoder FILE...`, a drop on the window: one ResetRecords (as above), every file in sorted
// order (a folder gives its captures and exports, sources/folder_inputs.hpp; one that gives
// none is reported as a file that cannot be read), each read as `kind`, or without a kind by its
// first bytes (sources/file_kind.hpp) and, when they tell nothing, by its name: ".csv" (any case) a
// SatNOGS export, anything else a KISS capture. FileList receives the paths, as after a dialog.
//
// Whenever a kind is given (here or by an open command), a file whose first bytes show the
// other kind is not read: its outcome says what it is and which command opens it, and the
// files after it are still read.
OpenOutcome OpenFiles(core::Session& session, std::vector<std::string> paths,
                      std::optional<FileKind> kind = std::nullopt);

// The paths of a dialog's file-name text, sorted: the text itself when it holds no NUL,
// otherwise the folder (first text) joined with "/" to each further name.
//   "/d/a.kss" => {"/d/a.kss"}      "/d\0c\0a" => {"/d/a", "/d/c"}
std::vector<std::string> DialogPaths(std::string_view file_names);

}  // namespace sources
