#include "headless/batch_conversion.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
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
#include "exports/pass_table.hpp"
#include "exports/record_file.hpp"
#include "exports/tlm_report.hpp"
#include "forwarding/line_protocol.hpp"
#include "headless/batch_fetch.hpp"
#include "headless/batch_progress.hpp"
#include "headless/console_platform.hpp"
#include "headless/influx_backfill.hpp"
#include "settings/configuration.hpp"
#include "settings/folders.hpp"
#include "settings/limits_file.hpp"
#include "settings/passes_command_line.hpp"
#include "sources/batch_opening.hpp"
#include "sources/chunked_file.hpp"
#include "sources/file_kind.hpp"
#include "sources/folder_inputs.hpp"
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

// One line on standard error under the program's name.
class Failures final {
 public:
  Failures(std::ostream& err, settings::FrontEnd front_end)
      : err_(err), program_(settings::ProgramName(front_end)) {}

  void Fail(const std::string& reason) { err_ << program_ << ": " << reason << '\n'; }

 private:
  std::ostream& err_;
  std::string_view program_;
};

// Prints StatusLine whenever it shows a new text: at the yields where a window would repaint,
// and after each command. Each line is flushed as it is printed, so that a log file or a pipe
// sees a long run's progress file by file; a progress line on the same terminal steps aside.
class StatusPrinter final {
 public:
  StatusPrinter(const core::Session& session, std::ostream& out, BatchProgress* progress)
      : session_(session), out_(out), progress_(progress) {}

  void Update() {
    const std::string& status = session_.display.status_line;
    if (status == printed_) return;
    printed_ = status;
    if (progress_ != nullptr) progress_->Clear();
    out_ << status << '\n' << std::flush;
  }

 private:
  const core::Session& session_;
  std::ostream& out_;
  BatchProgress* progress_;  // null when the status lines do not share its terminal
  std::string printed_;
};

// Whether `path` is read as a stream when the outputs go elsewhere: a FIFO, a device or a
// socket, or any name in a folder of devices and processes (/dev/stdin, /dev/fd/3), whatever it
// leads to.
bool IsStreamPath(const std::string& path) {
  if (path == settings::kStandardInput) return true;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ||
      S_ISSOCK(status.st_mode)) {
    return true;
  }
  return exports::IsSystemFolder(std::filesystem::path(path).parent_path().string());
}

// The sizes of the regular files among `paths`, together.
std::uint64_t InputBytes(const std::vector<std::string>& paths) {
  std::uint64_t total = 0;
  for (const std::string& path : paths) {
    struct stat status {};
    if (path != settings::kStandardInput && ::stat(path.c_str(), &status) == 0 &&
        S_ISREG(status.st_mode)) {
      total += static_cast<std::uint64_t>(status.st_size);
    }
  }
  return total;
}

// The record store of a streaming run holds one record at a time: each is handed to the record
// files (CSV table, JSON Lines) as soon as it is decoded, and only record 1 is kept, the one the
// window shows after opening and the TLM report prints.
class RecordStream final {
 public:
  RecordStream(core::Session& session, std::vector<exports::RecordFileWriter*> files,
               InfluxBackfill* influx = nullptr)
      : session_(session), files_(std::move(files)), influx_(influx) {}

  // Every record in the store, in order (normally the one just decoded), then an empty store.
  void Drain() {
    const int count = session_.RecordCount();
    for (int n = 1; n <= count; ++n) {
      const core::TelemetryRecord& record = *session_.records.Slot(n);
      if (!first_) {
        first_.emplace(record);
        // Its destination and message too: the window and the report show them with it.
        if (const core::RecordTexts* texts = session_.record_texts.For(n)) first_texts_ = *texts;
      }
      for (exports::RecordFileWriter* file : files_) file->Add(record);
      if (influx_ != nullptr) influx_->Add(record);
    }
    total_ += count;
    session_.records.Clear();
  }

  // The window after the last file: record 1 back in the store, then the end-of-file actions,
  // which select channel 0 and show record 1 in the grid.
  void ShowAsAfterOpening() {
    Drain();
    if (first_) {
      session_.records.AppendSlot() = *first_;
      session_.record_texts.Keep(1, first_texts_.destination, first_texts_.message);
    }
    core::ShowChannelZeroAfterFile(session_);
  }

  long long Total() const { return total_; }

 private:
  core::Session& session_;
  std::vector<exports::RecordFileWriter*> files_;
  InfluxBackfill* influx_;
  std::optional<core::TelemetryRecord> first_;
  core::RecordTexts first_texts_;
  long long total_ = 0;
};

// Reads one file in chunks with the reader of its kind, as OpenFiles reads it whole. A stream
// is read as it comes; an export, which is read from its end, is first kept in a temporary file.
sources::FileOutcome StreamOne(core::Session& session, const std::string& path, bool stream,
                               sources::FileKind kind, sources::StreamLog& log,
                               RecordStream& records, BatchProgress& progress) {
  const std::string shown =
      path == settings::kStandardInput ? std::string(kStandardInputName) : path;
  session.current_path = shown;
  session.display.status_line = shown;
  if (kind == sources::FileKind::kSatnogs) session.platform.SetBusyPointer(true);
  session.platform.YieldToEventLoop();
  sources::FileOutcome outcome;
  sources::ChunkedFile file;
  file.on_read = [&progress](std::size_t bytes) { progress.Read(bytes); };
  outcome.error = stream ? file.OpenStream(path) : file.Open(path);
  if (outcome.error.empty() && stream && kind == sources::FileKind::kSatnogs) {
    outcome.error = file.Spool();
  }
  if (outcome.error.empty()) {
    const auto drain = [&records, &progress] {
      records.Drain();
      progress.Beacon();
    };
    outcome = kind == sources::FileKind::kKiss
                  ? sources::ReadKissStream(session, file, log, drain)
                  : sources::ReadSatnogsStream(session, file, log, drain);
  }
  outcome.path = shown;
  progress.FileDone();
  return outcome;
}

// What the pass and alarm tables follow, from conf.ini and the limits file.
struct TableSettings {
  core::LimitTable limits{};
  double pass_gap = core::kDefaultPassGapSeconds;
};

// The keys of a conf.ini named with --config that this run does not use, in one line: a key
// that changes nothing is never silent.
void NameUnusedKeys(const settings::CommandLine& line, const std::string& path,
                    const settings::Configuration& config, std::ostream& err) {
  std::string unused;
  for (const std::string& key : config.keys) {
    const bool used =
        (key == "LIMITS" && !line.limits_path) || (key == "PASS_GAP_MIN" && line.passes);
    if (used) continue;
    unused += (unused.empty() ? "" : ", ") + key;
  }
  if (unused.empty()) return;
  err << settings::ProgramName(line.front_end) << ": " << path
      << ": not used by this run: " << unused
      << " (the batch reads LIMITS for --passes and --alarms unless --limits is given, "
      << "and PASS_GAP_MIN for --passes)\n";
}

bool AnyLimits(const core::LimitTable& limits) {
  return std::any_of(limits.begin(), limits.end(),
                     [](const auto& channel) { return channel.has_value(); });
}

// conf.ini (--config, else the usual one, which may be missing) and the limits file: --limits
// as given (from the working folder), else LIMITS= (from conf.ini's folder), else limits.ini
// beside conf.ini. Their notices are told as the window and the recorder tell them; nullopt when
// a file that is named cannot be read, which ends the run (nothing would be compared).
std::optional<TableSettings> ReadTableSettings(const settings::CommandLine& line,
                                               std::ostream& err) {
  const std::string_view program = settings::ProgramName(line.front_end);
  std::string config_path;
  const std::optional<settings::Configuration> read =
      ReadBatchConfiguration(line.config_path, program, err, config_path);
  if (!read) return std::nullopt;
  const settings::Configuration& config = *read;
  if (line.config_path) NameUnusedKeys(line, config_path, config, err);
  const std::optional<std::string> named = line.limits_path ? line.limits_path : config.limits_path;
  const std::string limits_path = settings::LimitsFilePath(config_path, named);
  std::string error;
  const settings::LimitsFile file =
      settings::ReadLimitsPath(limits_path, &error, named.has_value());
  if (!error.empty()) {
    err << program << ": cannot read " << limits_path << ": " << error << '\n';
    return std::nullopt;
  }
  for (const settings::ConfNotice& notice : file.notices) {
    err << limits_path << ' ' << settings::NoticeText(notice) << '\n';
  }
  if (line.alarms && !AnyLimits(file.limits)) {
    err << program << ": --alarms: "
        << (std::filesystem::exists(limits_path)
                ? limits_path + " gives no channel limits"
                : "no limits (no " + limits_path + "; give --limits FILE, or LIMITS= in conf.ini)")
        << ": the alarm table has no rows\n";
  }
  TableSettings table_settings;
  table_settings.limits = file.limits;
  table_settings.pass_gap = settings::PassGapSeconds(config);
  return table_settings;
}

// The report of record 1 to `out` instead of a file, with the same StatusLine texts.
exports::ExportResult WriteTlmReportTo(core::Session& session, std::ostream& out) {
  const std::string report = exports::TlmReport(session.display);
  errno = 0;
  out.write(report.data(), static_cast<std::streamsize>(report.size()));
  out.flush();
  const std::string reason =
      out ? std::string() : (errno != 0 ? std::strerror(errno) : "write error");
  return exports::ShowExportOutcome(std::string(kStandardOutputName), reason,
                                    session.display.status_line);
}

constexpr std::string_view kDecoderBatchUsage =
    "usage: tlm-decoder --batch kiss|satnogs FILE|DIR... [--csv] [--jsonl] [--tlm] [--log PATH]\n"
    "                           [--passes] [--alarms] [--limits PATH] [--config PATH]\n"
    "                           [--line-protocol] [--influx URL] [--station CALL]\n"
    "                           [--output-dir DIR | --stdout]\n";

constexpr std::string_view kBatchProgramOptions =
    "  -h, --help   print this help and end\n"
    "  --version    print the version and end\n";

}  // namespace

std::string OutputFolderRefusal(const std::string& folder) {
  if (exports::IsSystemFolder(folder)) return "a system folder, where no output is ever written";
  std::error_code error;
  auto status = std::filesystem::status(folder, error);
  if (!std::filesystem::exists(status)) {
    if (error && error != std::errc::no_such_file_or_directory) return error.message();
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot make the folder: " + error.message();
    status = std::filesystem::status(folder, error);
  }
  if (!std::filesystem::is_directory(status)) return "not a folder";
  return {};
}

std::optional<settings::Configuration> ReadBatchConfiguration(
    const std::optional<std::string>& option, std::string_view program, std::ostream& err,
    std::string& path) {
  path =
      settings::ConfigFilePath(settings::ProcessEnvironment(settings::ExecutableFolder()), option);
  std::string error;
  settings::Configuration config =
      settings::ReadConfigurationPath(path, &error, option.has_value());
  if (!error.empty()) {
    err << program << ": cannot read " << path << ": " << error << '\n';
    return std::nullopt;
  }
  for (const settings::ConfNotice& notice : config.notices) {
    err << path << ' ' << settings::NoticeText(notice) << '\n';
  }
  return config;
}

std::string BatchHelp(settings::FrontEnd front_end) {
  std::string text(front_end == settings::FrontEnd::kBatch ? settings::kBatchUsage
                                                           : kDecoderBatchUsage);
  text += '\n';
  text += kBatchHelpText;
  if (front_end == settings::FrontEnd::kBatch) {
    text += '\n';
    text += kBatchProgramOptions;
    text += '\n';
    text += settings::kPassesHelpText;
    text += kFetchUsage;
    text += '\n';
    text += kFetchHelpText;
    text += "See tlm-batch(1) and tlm-decoder(1).\n";
  }
  return text;
}

BatchConsole StandardConsole() {
  return {::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1};
}

int RunBatchConversion(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> line_args{"--batch"};
  line_args.insert(line_args.end(), args.begin(), args.end());
  const settings::CommandLine line = settings::ParseCommandLine(line_args);
  if (!line.error.empty()) {
    err << settings::UsageErrorText(line.error);
    return kBatchUsageError;
  }
  if (line.mode == settings::Mode::kHelp) {
    out << BatchHelp(line.front_end);
    return kBatchSucceeded;
  }
  return RunBatch(line, out, err);
}

int RunBatch(const settings::CommandLine& line, std::ostream& out, std::ostream& err,
             BatchConsole console) {
  Failures failures(err, line.front_end);
  const bool outputs_elsewhere = line.to_stdout || line.output_dir.has_value();
  const bool any_output =
      line.csv || line.jsonl || line.tlm || line.passes || line.alarms || line.line_protocol;
  const sources::FileKind kind = line.batch_kind == settings::BatchKind::kKiss
                                     ? sources::FileKind::kKiss
                                     : sources::FileKind::kSatnogs;
  // A folder gives its files of the batch's kind; one that gives none is an input that cannot
  // be read.
  sources::FolderInputs inputs = sources::ExpandFolders(line.files, kind);
  std::vector<std::string> paths = std::move(inputs.files);
  std::sort(paths.begin(), paths.end());
  if (paths.empty() && inputs.unreadable.empty()) {
    failures.Fail("needs at least one file");
    return kBatchUsageError;
  }
  if (paths.empty()) {
    for (const sources::FileOutcome& folder : inputs.unreadable) {
      failures.Fail(sources::FileOutcomeText(folder));
    }
    return kBatchFileFailed;
  }

  // Where the outputs go is settled before anything is read.
  if (line.output_dir) {
    if (const std::string refusal = OutputFolderRefusal(*line.output_dir); !refusal.empty()) {
      failures.Fail("--output-dir " + *line.output_dir + ": " + refusal);
      return kBatchFileFailed;
    }
  }
  const std::string& naming_input = paths.back();
  // A name there that cannot be read as a file (/dev/zero) fails as any such input does.
  if (any_output && !outputs_elsewhere &&
      exports::IsSystemFolder(std::filesystem::path(naming_input).parent_path().string()) &&
      sources::UnreadableReason(naming_input).empty()) {
    failures.Fail("nothing is written beside " + naming_input +
                  ", in a system folder: give --stdout or --output-dir DIR");
    return kBatchFileFailed;
  }
  std::vector<bool> streams;
  for (const std::string& path : paths) {
    streams.push_back(path == settings::kStandardInput ||
                      (outputs_elsewhere && IsStreamPath(path)));
  }
  const bool reads_stream = std::find(streams.begin(), streams.end(), true) != streams.end();

  // The status lines give way to the data on standard output.
  std::ostream& status_out = line.to_stdout ? err : out;
  const bool status_on_terminal =
      line.to_stdout ? console.stderr_is_terminal : console.stdout_is_terminal;
  const bool data_on_terminal = line.to_stdout && console.stdout_is_terminal;
  BatchProgress progress(
      err,
      !data_on_terminal && ShowsProgress(console.stderr_is_terminal, static_cast<int>(paths.size()),
                                         reads_stream, InputBytes(paths)),
      static_cast<int>(paths.size()));

  ConsolePlatform platform(err);
  core::Session session(platform);
  core::InitChannels(session);
  StatusPrinter status(session, status_out,
                       status_on_terminal && console.stderr_is_terminal ? &progress : nullptr);
  platform.on_yield = [&status] { status.Update(); };

  core::ResetRecords(session);
  session.display.file_list = paths;

  // Rows and log lines are written while the files are decoded, but a run with an input that
  // cannot be read writes nothing: so every input is tried first, and the outputs are started
  // only when all of them open. Such a run still reads the others, for the same status lines.
  // A stream is opened only when it is read: a FIFO has one reading in it.
  // A file whose first bytes show the other kind counts as one that cannot be read: it would
  // give junk records or none, so it is refused with the option that reads it. (A stream is
  // read as the option says: its bytes can be read once only.)
  bool all_open = inputs.unreadable.empty();
  std::vector<std::string> refused(paths.size());
  for (std::size_t n = 0; n < paths.size(); ++n) {
    if (streams[n]) continue;
    if (!sources::UnreadableReason(paths[n]).empty()) all_open = false;
    const std::optional<sources::FileKind> found = sources::KindOfFile(paths[n]);
    if (found && *found != kind) {
      refused[n] = sources::WrongKindReason(*found, "--batch kiss", "--batch satnogs");
      all_open = false;
    }
  }
  // The outputs are named after the last file (in the output folder, when there is one). The
  // record files' names must be chosen before the first row, so they are chosen before reading
  // (reading writes nothing that could change the choice); they take their places only when
  // the run commits.
  const std::string naming_path =
      line.output_dir ? exports::PathInFolder(naming_input, *line.output_dir) : naming_input;
  std::optional<exports::RecordFileWriter> table;
  std::optional<exports::RecordFileWriter> json_lines;
  std::optional<exports::RecordFileWriter> pass_table;
  std::optional<exports::RecordFileWriter> alarm_table;
  std::optional<exports::RecordFileWriter> line_protocol;
  std::optional<InfluxBackfill> influx;
  std::optional<exports::ExportFile> log_file;
  std::vector<exports::RecordFileWriter*> record_files;
  TableSettings table_settings;
  if (line.passes || line.alarms) {
    std::optional<TableSettings> read = ReadTableSettings(line, err);
    if (!read) return kBatchFileFailed;
    table_settings = *read;
  }
  const core::LimitTable& limits = table_settings.limits;
  const double pass_gap = table_settings.pass_gap;
  if (all_open) {
    session.current_path = naming_path;
    const std::string stdout_name(kStandardOutputName);
    if (line.csv) {
      record_files.push_back(line.to_stdout
                                 ? &table.emplace(exports::CsvFormat(session), out, stdout_name)
                                 : &table.emplace(session, exports::CsvFormat(session)));
    }
    if (line.jsonl) {
      record_files.push_back(
          line.to_stdout ? &json_lines.emplace(exports::JsonLinesFormat(session), out, stdout_name)
                         : &json_lines.emplace(session, exports::JsonLinesFormat(session)));
    }
    // The tables are named after the CSV table's name with their own endings.
    const auto add_table = [&](std::optional<exports::RecordFileWriter>& table_file,
                               exports::RecordFormat format, std::string_view suffix) {
      if (line.to_stdout) {
        record_files.push_back(&table_file.emplace(std::move(format), out, stdout_name));
        return;
      }
      session.current_path = exports::SuffixedPath(naming_path, suffix);
      record_files.push_back(&table_file.emplace(session, std::move(format)));
      session.current_path = naming_path;
    };
    if (line.passes)
      add_table(pass_table, exports::PassTableFormat(session, limits, pass_gap), "_passes");
    if (line.alarms) add_table(alarm_table, exports::AlarmTableFormat(session, limits), "_alarms");
    if (line.line_protocol) {
      const exports::RecordFormat format =
          forwarding::LineProtocolFormat(session, line.station.value_or(""));
      record_files.push_back(line.to_stdout ? &line_protocol.emplace(format, out, stdout_name)
                                            : &line_protocol.emplace(session, format));
    }
    if (line.influx_url) {
      forwarding::InfluxTarget target;
      const char* token = std::getenv("INFLUX_TOKEN");
      const std::string problem =
          forwarding::ParseInfluxUrl(*line.influx_url, token ? token : "", target);
      if (!problem.empty()) {
        failures.Fail("--influx: " + problem);
        return kBatchUsageError;
      }
      influx.emplace(std::move(target), line.station.value_or(""), session.date_format, status_out);
    }
    if (line.log_path) log_file.emplace(*line.log_path);
  }
  RecordStream records(session, record_files, influx ? &*influx : nullptr);

  sources::OpenOutcome opened;
  opened.files = std::move(inputs.unreadable);
  {
    sources::StreamLog log(log_file ? sources::StreamLog::Sink([&log_file](std::string_view bytes) {
      log_file->Write(bytes);
    })
                                    : sources::StreamLog::Sink());
    for (std::size_t n = 0; n < paths.size(); ++n) {
      if (!refused[n].empty()) {
        opened.files.push_back(sources::FileOutcome{.path = paths[n], .error = refused[n]});
        progress.FileDone();
        continue;
      }
      opened.files.push_back(
          StreamOne(session, paths[n], streams[n], kind, log, records, progress));
      // An export that cannot be read ends the batch, as the SatNOGS command always did.
      if (kind == sources::FileKind::kSatnogs && !opened.files.back().Read()) break;
    }
  }
  progress.Finish();
  records.ShowAsAfterOpening();
  session.display.status_line = sources::OpenOutcomeText(opened);
  status.Update();
  bool all_read = true;
  for (const sources::FileOutcome& file : opened.files) {
    if (file.Read()) continue;
    failures.Fail(sources::FileOutcomeText(file));
    all_read = false;
  }
  if (!all_read) return kBatchFileFailed;
  if (!all_open) {
    // An input that would not open at first opened when it was read: nothing was written.
    failures.Fail("an input could not be read when the run started; nothing was written");
    return kBatchFileFailed;
  }

  // The outputs take their places in the order the commands have always written them.
  if (influx) {
    const std::string failure = influx->Finish();
    status_out << influx->Summary() << '\n' << std::flush;
    if (!failure.empty()) {
      failures.Fail(failure);
      return kBatchFileFailed;
    }
  }
  for (std::optional<exports::RecordFileWriter>* file :
       {&table, &json_lines, &line_protocol, &pass_table, &alarm_table}) {
    if (!*file) continue;
    const exports::ExportResult result = (*file)->Commit(session);
    status.Update();
    if (result != exports::ExportResult::kWritten) {
      failures.Fail(session.display.status_line);
      return kBatchFileFailed;
    }
  }
  if (line.tlm) {
    session.current_path = naming_path;
    const exports::ExportResult result =
        line.to_stdout ? WriteTlmReportTo(session, out) : exports::WriteTlmReport(session);
    status.Update();
    if (result != exports::ExportResult::kWritten) {
      failures.Fail(session.display.status_line);
      return kBatchFileFailed;
    }
  }
  if (line.log_path) {
    const std::string refusal = LogTargetRefusal(*line.log_path, session.display.file_list);
    const std::string reason = refusal.empty() ? log_file->Commit() : refusal;
    if (!reason.empty()) {
      failures.Fail("cannot write " + *line.log_path + ": " + reason);
      return kBatchFileFailed;
    }
  }
  status_out << "records: " << records.Total() << '\n' << std::flush;
  return kBatchSucceeded;
}

}  // namespace headless
