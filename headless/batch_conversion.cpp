#include "headless/batch_conversion.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "core/session.hpp"
#include "exports/csv_export.hpp"
#include "exports/export_path.hpp"
#include "exports/file_output.hpp"
#include "exports/tlm_report.hpp"
#include "headless/console_platform.hpp"
#include "sources/batch_opening.hpp"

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
  for (const std::string& input : inputs) {
    std::error_code ignored;
    if (input == path || std::filesystem::equivalent(input, path, ignored)) {
      return "it is one of the files read";
    }
  }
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

bool WriteLog(const core::Session& session, const std::string& path, std::ostream& err) {
  const std::string refusal = LogTargetRefusal(path, session.display.file_list);
  if (!refusal.empty()) {
    Fail(err, "cannot write " + path + ": " + refusal);
    return false;
  }
  exports::ExportFile log_file(path);
  session.display.frame_log.ForEachPiece(
      [&log_file](std::string_view piece) { log_file.Write(piece); });
  const std::string reason = log_file.Commit();
  if (reason.empty()) return true;
  Fail(err, "cannot write " + path + ": " + reason);
  return false;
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
  session.display.frame_log.SetKeepsText(line.log_path.has_value());
  StatusPrinter status(session, out);
  platform.on_yield = [&status] { status.Update(); };

  const sources::FileKind kind = line.batch_kind == settings::BatchKind::kKiss
                                     ? sources::FileKind::kKiss
                                     : sources::FileKind::kSatnogs;
  const sources::OpenOutcome opened = sources::OpenFiles(session, line.files, kind);
  status.Update();
  bool all_read = true;
  for (const sources::FileOutcome& file : opened.files) {
    if (file.Read()) continue;
    Fail(err, sources::FileOutcomeText(file));
    all_read = false;
  }
  if (!all_read) return kBatchFileFailed;

  if (line.csv && !Export(session, exports::WriteCsvFile, status, err)) return kBatchFileFailed;
  if (line.tlm && !Export(session, exports::WriteTlmReport, status, err)) return kBatchFileFailed;
  if (line.log_path && !WriteLog(session, *line.log_path, err)) return kBatchFileFailed;
  out << "records: " << session.RecordCount() << '\n';
  return kBatchSucceeded;
}

}  // namespace headless
