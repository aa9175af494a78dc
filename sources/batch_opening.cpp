#include "sources/batch_opening.hpp"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "core/channel_selection.hpp"
#include "core/status_line.hpp"
#include "sources/archive_read_ahead.hpp"
#include "sources/byte_file.hpp"
#include "sources/folder_inputs.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/open_summary.hpp"
#include "sources/satnogs_csv.hpp"

namespace sources {

namespace {

// Marks the batch for the window (open commands disabled) for as long as it runs.
class BatchScope final {
 public:
  explicit BatchScope(core::DisplayModel& display) : display_(display) {
    display_.batch_running = true;
  }
  BatchScope(const BatchScope&) = delete;
  BatchScope& operator=(const BatchScope&) = delete;
  ~BatchScope() { display_.batch_running = false; }

 private:
  core::DisplayModel& display_;
};

bool EndsWithCsv(std::string_view path) {
  constexpr std::string_view kCsv = ".csv";
  if (path.size() < kCsv.size()) return false;
  const std::string_view tail = path.substr(path.size() - kCsv.size());
  return std::equal(tail.begin(), tail.end(), kCsv.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

bool CancelRequested(const core::Session& session) {
  return session.display.open_progress.cancel_requested;
}

// Why a file cannot be opened, before anything is reset for it: from what was read of it ahead
// when it was, otherwise by opening it once. Empty when it opens.
std::string OpenError(const std::string& path, const PreparedFile* prepared) {
  if (prepared != nullptr && prepared->read) return prepared->open_error;
  const InputFile input = OpenInputFile(path);
  if (input.fd >= 0) ::close(input.fd);
  return input.error;
}

// Reads one file with the reader of its kind, from what was read of it ahead when anything was;
// nothing when the operator cancelled the command before it was read. What the window held is
// reset just before the first file is read, so that a command that reads none keeps it.
std::optional<FileOutcome> ReadOne(core::Session& session, const std::string& path, FileKind kind,
                                   PreparedFile* prepared, bool& reset_pending) {
  const std::string path_before = session.current_path;
  session.current_path = path;
  session.display.status_line = path;
  if (kind == FileKind::kKiss) session.platform.YieldToEventLoop();
  if (CancelRequested(session)) {
    session.current_path = path_before;
    return std::nullopt;
  }
  if (reset_pending) {
    core::ResetRecords(session);
    reset_pending = false;
  }
  if (kind == FileKind::kKiss) {
    return prepared != nullptr ? ReadKissFile(session, path, *prepared)
                               : ReadKissFile(session, path);
  }
  return ReadSatnogsCsv(session, path);
}

FileKind KindByName(std::string_view path) {
  return EndsWithCsv(path) ? FileKind::kSatnogs : FileKind::kKiss;
}

// The kind a file is read as: `kind` when the command names one, otherwise the kind its bytes
// show (`found`), or else its name's; nothing when its bytes show the other kind than `kind`.
std::optional<FileKind> ReadAs(const std::string& path, std::optional<FileKind> found,
                               std::optional<FileKind> kind) {
  if (kind && found && *found != *kind) return std::nullopt;
  return kind.value_or(found.value_or(KindByName(path)));
}

// Every path in turn, each with `kind`, or with the kind its bytes or name tell when none is
// given; a file of the other kind is refused. An
// export that cannot be read ends the batch, as the SatNOGS command always did; a capture that
// cannot be read is passed over.
OpenOutcome ReadFileList(core::Session& session, const std::vector<std::string>& paths,
                         std::optional<FileKind> kind, std::vector<FileOutcome> unreadable = {}) {
  OpenOutcome outcome;
  outcome.files = std::move(unreadable);
  outcome.files_given = outcome.files.size() + paths.size();
  core::OpenProgress& progress = session.display.open_progress;
  progress = core::OpenProgress{.files_total = paths.size()};
  bool read_any = false;  // a file reached its reader
  bool reset_pending = true;
  {
    const BatchScope batch(session.display);
    // Many files are opened and read on the other core while the ones before them are decoded.
    std::optional<ArchiveReadAhead> ahead;
    if (paths.size() > 1) {
      ahead.emplace(paths, [kind](const std::string& path, std::optional<FileKind> found) {
        return ReadAs(path, found, kind);
      });
    }
    for (const std::string& path : paths) {
      ++progress.file;
      const std::unique_ptr<PreparedFile> prepared = ahead ? ahead->Next() : nullptr;
      const std::optional<FileKind> found = prepared ? prepared->found : KindOfFile(path);
      const std::optional<FileKind> file_kind = ReadAs(path, found, kind);
      if (!file_kind) {
        outcome.files.push_back(FileOutcome{
            .path = path, .error = WrongKindReason(*found, kOpenKissCommand, kOpenSatnogsCommand)});
        continue;
      }
      if (std::string error = OpenError(path, prepared.get()); !error.empty()) {
        outcome.files.push_back(FileOutcome{.path = path, .error = std::move(error)});
        if (*file_kind == FileKind::kSatnogs) break;
        continue;
      }
      std::optional<FileOutcome> read =
          ReadOne(session, path, *file_kind, prepared.get(), reset_pending);
      read_any = read_any || read.has_value();
      if (read) outcome.files.push_back(std::move(*read));
      // A cancel during the file stopped it where it was; its records stay.
      if (!read || CancelRequested(session)) {
        outcome.cancelled = true;
        break;
      }
      if (*file_kind == FileKind::kSatnogs && !outcome.files.back().Read()) break;
    }
  }
  // The end-of-file actions, once for all the files read (core/channel_selection.hpp).
  if (read_any) core::ShowChannelZeroAfterFile(session);
  session.alarms.CatchUp(session);  // the level changes of what was read, for the alarm list
  core::DisplayModel& display = session.display;
  display.status_line = OpenSummaryText(outcome);
  display.status_details = {.line = display.status_line, .text = OpenDetailsText(outcome)};
  if (read_any) display.opened_subject = OpenedSubject(outcome);
  if (outcome.files.empty() || outcome.FirstFailure() != nullptr)
    core::MarkFailure(session.display);
  return outcome;
}

OpenOutcome OpenCommand(core::Session& session, const ShowOpenDialog& show_dialog, FileKind kind) {
  if (session.display.batch_running) return {};
  const DialogOutcome outcome = show_dialog();
  switch (outcome.kind) {
    case DialogOutcome::Kind::kChosen:
      session.display.file_list = DialogPaths(outcome.file_names);
      break;
    case DialogOutcome::Kind::kCancelled:
      // FileList may hold captures chosen in the KISS command, which the SatNOGS command would
      // read as exports: after a cancel it reads nothing.
      if (kind == FileKind::kSatnogs) return {};
      break;
    case DialogOutcome::Kind::kSelectionTooLong:
      session.platform.ShowMessage(kTooManyFilesMessage, "", core::MessageIcon::kInformation);
      return {};
    case DialogOutcome::Kind::kFailed:
      return {};
  }
  // A copy: the list must not change under the loop, whatever runs at a yield.
  const std::vector<std::string> paths = session.display.file_list;
  if (paths.empty()) return {};
  return ReadFileList(session, paths, kind);
}

}  // namespace

std::vector<std::string> DialogPaths(std::string_view file_names) {
  std::vector<std::string> paths;
  const std::size_t first_nul = file_names.find('\0');
  if (first_nul == std::string_view::npos) {
    paths.emplace_back(file_names);
    return paths;
  }
  const std::string_view folder = file_names.substr(0, first_nul);
  std::size_t start = first_nul + 1;
  for (;;) {
    const std::size_t end = file_names.find('\0', start);
    const std::string_view name = file_names.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    std::string path(folder);
    path.push_back('/');
    path.append(name);
    paths.push_back(std::move(path));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

OpenOutcome OpenKissFiles(core::Session& session, const ShowOpenDialog& show_dialog) {
  return OpenCommand(session, show_dialog, FileKind::kKiss);
}

OpenOutcome OpenSatnogsFiles(core::Session& session, const ShowOpenDialog& show_dialog) {
  return OpenCommand(session, show_dialog, FileKind::kSatnogs);
}

OpenOutcome OpenFiles(core::Session& session, std::vector<std::string> paths,
                      std::optional<FileKind> kind) {
  if (session.display.batch_running) return {};
  FolderInputs inputs = ExpandFolders(paths, kind);
  std::sort(inputs.files.begin(), inputs.files.end());
  session.display.file_list = inputs.files;
  return ReadFileList(session, inputs.files, kind, std::move(inputs.unreadable));
}

}  // namespace sources
