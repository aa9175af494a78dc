#include "headless/batch_conversion.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "core/channel_selection.hpp"
#include "core/session.hpp"
#include "exports/csv_export.hpp"
#include "exports/export_path.hpp"
#include "exports/file_output.hpp"
#include "exports/jsonl_export.hpp"
#include "exports/record_file.hpp"
#include "exports/tlm_report.hpp"
#include "headless/console_platform.hpp"
#include "sources/batch_opening.hpp"
#include "sources/chunked_file.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/satnogs_stream_reader.hpp"
#include "sources/stream_log.hpp"

namespace headless {
namespace {

bool IsHexDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
  });
}

// Whether a file's first line is one the frame log starts with: a SatNOGS summary, a frame
// with its hex dump ("<time> | 96A4...") or a SatNOGS line ("<time> | 252 -> 17").
bool IsFrameLogLine(std::string_view line) {
  if (line.starts_with("records from SatNOGS: ")) return true;
  const std::size_t bar = line.rfind(" | ");
  if (bar == std::string_view::npos) return false;
  const std::string_view rest = line.substr(bar + 3);
  const std::size_t arrow = rest.find(" -> ");
  if (arrow == std::string_view::npos) return IsHexDigits(rest);
  const auto digits = [](std::string_view t) {
    return !t.empty() &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  return digits(rest.substr(0, arrow)) && digits(rest.substr(arrow + 4));
}

// Why the frame log may not go to `path`, or "" when it may: a file there that is one of the
// inputs, or not an earlier frame log (nor empty, as the log of a file without frames is),
// stays as it is.
std::string LogTargetRefusal(const std::string& path, const std::vector<std::string>& inputs) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) return {};
  if (exports::IsOneOf(path, inputs)) return "it is one of the files read";
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  const std::optional<std::string> line = exports::FirstLineOf(path);
  std::error_code size_error;
  const bool empty = std::filesystem::file_size(path, size_error) == 0 && !size_error;
  if (empty || (line && IsFrameLogLine(*line))) return {};
  return "a file of that name exists that tlm-decoder did not write";
}

void Fail(std::ostream& err, const std::string& reason) {
  err << "tlm-decoder: " << reason << '\n';
}

// Prints StatusLine whenever it shows a new text: at the yields where a window would repaint,
// and after each command.
class StatusPrinter final {
 public:
  StatusPrinter(const core::Session& session, std::ostream& out) : session_(session), out_(out) {}

  void Update() {
    const std::string& status = session_.display.status_line;
    if (status == printed_) return;
    printed_ = status;
    out_ << status << '\n';
  }

 private:
  const core::Session& session_;
  std::ostream& out_;
  std::string printed_;
};

// Runs an export command; false when it wrote nothing.
bool Export(core::Session& session, exports::ExportResult (*command)(core::Session&),
            StatusPrinter& status, std::ostream& err) {
  const exports::ExportResult result = command(session);
  status.Update();
  if (result == exports::ExportResult::kWritten) return true;
  Fail(err, session.display.status_line);
  return false;
}

// The record store of a streaming run holds one record at a time: each is handed to the record
// files (CSV table, JSON Lines) as soon as it is decoded, and only record 1 is kept, the one the
// window shows after opening and the TLM report prints.
class RecordStream final {
 public:
  RecordStream(core::Session& session, std::vector<exports::RecordFileWriter*> files)
      : session_(session), files_(std::move(files)) {}

  // Every record in the store, in order (normally the one just decoded), then an empty store.
  void Drain() {
    const int count = session_.RecordCount();
    for (int n = 1; n <= count; ++n) {
      const core::TelemetryRecord& record = *session_.records.Slot(n);
      if (!first_) first_.emplace(record);
      for (exports::RecordFileWriter* file : files_) file->Add(record);
    }
    total_ += count;
    session_.records.Clear();
  }

  // The window after the last file: record 1 back in the store, then the end-of-file actions,
  // which select channel 0 and show record 1 in the grid.
  void ShowAsAfterOpening() {
    Drain();
    if (first_) session_.records.AppendSlot() = *first_;
    core::ShowChannelZeroAfterFile(session_);
  }

  long long Total() const { return total_; }

 private:
  core::Session& session_;
  std::vector<exports::RecordFileWriter*> files_;
  std::optional<core::TelemetryRecord> first_;
  long long total_ = 0;
};

// Reads one file in chunks with the reader of its kind, as OpenFiles reads it whole.
sources::FileOutcome StreamOne(core::Session& session, const std::string& path,
                               sources::FileKind kind, sources::StreamLog& log,
                               RecordStream& records) {
  session.current_path = path;
  session.display.status_line = path;
  if (kind == sources::FileKind::kSatnogs) session.platform.SetBusyPointer(true);
  session.platform.YieldToEventLoop();
  sources::FileOutcome outcome;
  sources::ChunkedFile file;
  outcome.error = file.Open(path);
  if (outcome.error.empty()) {
    const auto drain = [&records] { records.Drain(); };
    outcome = kind == sources::FileKind::kKiss
                  ? sources::ReadKissStream(session, file, log, drain)
                  : sources::ReadSatnogsStream(session, file, log, drain);
  }
  outcome.path = path;
  return outcome;
}

}  // namespace

int RunBatchConversion(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> line_args{"--batch"};
  line_args.insert(line_args.end(), args.begin(), args.end());
  const settings::CommandLine line = settings::ParseCommandLine(line_args);
  if (!line.error.empty()) {
    err << settings::UsageErrorText(line.error);
    return kBatchUsageError;
  }
  if (line.mode == settings::Mode::kHelp) {
    out << kBatchHelp;
    return kBatchSucceeded;
  }
  return RunBatch(line, out, err);
}

int RunBatch(const settings::CommandLine& line, std::ostream& out, std::ostream& err) {
  ConsolePlatform platform(err);
  core::Session session(platform);
  core::InitChannels(session);
  StatusPrinter status(session, out);
  platform.on_yield = [&status] { status.Update(); };

  const sources::FileKind kind = line.batch_kind == settings::BatchKind::kKiss
                                     ? sources::FileKind::kKiss
                                     : sources::FileKind::kSatnogs;
  std::vector<std::string> paths = line.files;
  std::sort(paths.begin(), paths.end());
  core::ResetRecords(session);
  session.display.file_list = paths;

  // Rows and log lines are written while the files are decoded, but a run with an input that
  // cannot be read writes nothing: so every input is tried first, and the outputs are started
  // only when all of them open. Such a run still reads the others, for the same status lines.
  const bool all_open = std::all_of(paths.begin(), paths.end(), [](const std::string& path) {
    return sources::UnreadableReason(path).empty();
  });
  // The record files' names depend on the last file and must be chosen before the first row,
  // so they are chosen before reading (reading writes nothing that could change the choice);
  // they take their places only when the run commits.
  std::optional<exports::RecordFileWriter> table;
  std::optional<exports::RecordFileWriter> json_lines;
  std::optional<exports::ExportFile> log_file;
  std::vector<exports::RecordFileWriter*> record_files;
  if (all_open && !paths.empty()) {
    session.current_path = paths.back();
    if (line.csv) record_files.push_back(&table.emplace(session, exports::CsvFormat(session)));
    if (line.jsonl) {
      record_files.push_back(&json_lines.emplace(session, exports::JsonLinesFormat(session)));
    }
    if (line.log_path) log_file.emplace(*line.log_path);
  }
  RecordStream records(session, record_files);

  sources::OpenOutcome opened;
  {
    sources::StreamLog log(log_file ? sources::StreamLog::Sink([&log_file](std::string_view bytes) {
      log_file->Write(bytes);
    })
                                    : sources::StreamLog::Sink());
    for (const std::string& path : paths) {
      opened.files.push_back(StreamOne(session, path, kind, log, records));
      // An export that cannot be read ends the batch, as the SatNOGS command always did.
      if (kind == sources::FileKind::kSatnogs && !opened.files.back().Read()) break;
    }
  }
  records.ShowAsAfterOpening();
  session.display.status_line = sources::OpenOutcomeText(opened);
  status.Update();
  bool all_read = true;
  for (const sources::FileOutcome& file : opened.files) {
    if (file.Read()) continue;
    Fail(err, sources::FileOutcomeText(file));
    all_read = false;
  }
  if (!all_read) return kBatchFileFailed;
  if (!all_open) {
    // An input that would not open at first opened when it was read: nothing was written.
    Fail(err, "an input could not be read when the run started; nothing was written");
    return kBatchFileFailed;
  }

  // The outputs take their places in the order the commands have always written them.
  for (std::optional<exports::RecordFileWriter>* file : {&table, &json_lines}) {
    if (!*file) continue;
    const exports::ExportResult result = (*file)->Commit(session);
    status.Update();
    if (result != exports::ExportResult::kWritten) {
      Fail(err, session.display.status_line);
      return kBatchFileFailed;
    }
  }
  if (line.tlm && !Export(session, exports::WriteTlmReport, status, err)) return kBatchFileFailed;
  if (line.log_path) {
    const std::string refusal = LogTargetRefusal(*line.log_path, session.display.file_list);
    const std::string reason = refusal.empty() ? log_file->Commit() : refusal;
    if (!reason.empty()) {
      Fail(err, "cannot write " + *line.log_path + ": " + reason);
      return kBatchFileFailed;
    }
  }
  out << "records: " << records.Total() << '\n';
  return kBatchSucceeded;
}

}  // namespace headless
