#include "exports/batch_conversion.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

#include "core/session.hpp"
#include "exports/console_platform.hpp"
#include "exports/csv_export.hpp"
#include "exports/export_path.hpp"
#include "exports/file_output.hpp"
#include "exports/tlm_report.hpp"
#include "sources/batch_opening.hpp"

namespace exports {
namespace {

enum class InputKind { kKiss, kSatnogs };

struct BatchOptions {
  InputKind kind = InputKind::kKiss;
  std::vector<std::string> files;
  bool csv = false;
  bool tlm = false;
  std::optional<std::string> log_path;
  bool help = false;
};

std::variant<BatchOptions, std::string> ParseBatchOptions(const std::vector<std::string>& args) {
  BatchOptions options;
  // After "--" every argument is a file, even one named --help.
  const auto options_end = std::find(args.begin(), args.end(), "--");
  if (std::find(args.begin(), options_end, "--help") != options_end ||
      std::find(args.begin(), options_end, "-h") != options_end) {
    options.help = true;
    return options;
  }
  if (args.empty() || (args[0] != "kiss" && args[0] != "satnogs")) {
    return std::string("--batch needs the kind of the files: kiss or satnogs");
  }
  options.kind = args[0] == "kiss" ? InputKind::kKiss : InputKind::kSatnogs;
  bool only_files = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.push_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "--tlm") {
      options.tlm = true;
    } else if (arg == "--log" && i + 1 < args.size()) {
      options.log_path = args[++i];
    } else if (arg == "--log") {
      return std::string("--log needs a path");
    } else {
      return "unknown option " + arg;
    }
  }
  if (options.files.empty()) return std::string("--batch needs at least one file");
  return options;
}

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
  const std::optional<std::string> line = FirstLineOf(path);
  std::error_code size_error;
  const bool empty = std::filesystem::file_size(path, size_error) == 0 && !size_error;
  if (empty || (line && IsFrameLogLine(*line))) return {};
  return "a file of that name exists that tlm-decoder did not write";
}

// The folder all paths lie in (text before a "/" they share), or nullopt.
std::optional<std::size_t> SharedFolderEnd(const std::vector<std::string>& paths) {
  const std::string& first = paths.front();
  for (std::size_t slash = first.rfind('/'); slash != std::string::npos;
       slash = slash == 0 ? std::string::npos : first.rfind('/', slash - 1)) {
    const std::string_view folder(first.data(), slash + 1);
    if (std::all_of(paths.begin(), paths.end(),
                    [folder](const std::string& p) { return p.starts_with(folder); })) {
      return slash;
    }
  }
  return std::nullopt;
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
bool Export(core::Session& session, ExportResult (*command)(core::Session&), StatusPrinter& status,
            std::ostream& err) {
  const ExportResult result = command(session);
  status.Update();
  if (result == ExportResult::kWritten) return true;
  Fail(err, session.display.status_line);
  return false;
}

}  // namespace

std::string DialogFileNames(const std::vector<std::string>& paths) {
  if (paths.size() == 1) return paths.front();
  const bool any_absolute = std::any_of(paths.begin(), paths.end(),
                                        [](const std::string& p) { return p.starts_with('/'); });
  const bool all_absolute = std::all_of(paths.begin(), paths.end(),
                                        [](const std::string& p) { return p.starts_with('/'); });
  if (any_absolute && !all_absolute) {
    std::vector<std::string> absolute;
    for (const std::string& p : paths) absolute.push_back(std::filesystem::absolute(p).string());
    return DialogFileNames(absolute);
  }
  const std::optional<std::size_t> folder_end = SharedFolderEnd(paths);
  std::string text = folder_end ? paths.front().substr(0, *folder_end) : std::string(".");
  const std::size_t name_start = folder_end ? *folder_end + 1 : 0;
  for (const std::string& p : paths) {
    text += '\0';
    text.append(p, name_start);
  }
  return text;
}

int RunBatchConversion(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto parsed = ParseBatchOptions(args);
  if (const auto* reason = std::get_if<std::string>(&parsed)) {
    Fail(err, *reason + " (see --batch --help)");
    return kBatchUsageError;
  }
  const BatchOptions& options = std::get<BatchOptions>(parsed);
  if (options.help) {
    out << kBatchHelp;
    return kBatchSucceeded;
  }
  ConsolePlatform platform(err);
  core::Session session(platform);
  core::InitChannels(session);
  session.display.frame_log.SetKeepsText(options.log_path.has_value());
  StatusPrinter status(session, out);
  platform.on_yield = [&status] { status.Update(); };

  const sources::ShowOpenDialog dialog = [&options] {
    return sources::DialogOutcome{sources::DialogOutcome::Kind::kChosen,
                                  DialogFileNames(options.files)};
  };
  const sources::OpenOutcome opened = options.kind == InputKind::kKiss
                                          ? sources::OpenKissFiles(session, dialog)
                                          : sources::OpenSatnogsFiles(session, dialog);
  status.Update();
  bool all_read = true;
  for (const sources::FileOutcome& file : opened.files) {
    if (file.Read()) continue;
    Fail(err, sources::FileOutcomeText(file));
    all_read = false;
  }
  if (!all_read) return kBatchFileFailed;

  if (options.csv && !Export(session, WriteCsvFile, status, err)) return kBatchFileFailed;
  if (options.tlm && !Export(session, WriteTlmReport, status, err)) return kBatchFileFailed;
  if (options.log_path) {
    const std::string refusal = LogTargetRefusal(*options.log_path, session.display.file_list);
    if (!refusal.empty()) {
      Fail(err, "cannot write " + *options.log_path + ": " + refusal);
      return kBatchFileFailed;
    }
    ExportFile log_file(*options.log_path);
    session.display.frame_log.ForEachPiece(
        [&log_file](std::string_view piece) { log_file.Write(piece); });
    const std::string reason = log_file.Commit();
    if (!reason.empty()) {
      Fail(err, "cannot write " + *options.log_path + ": " + reason);
      return kBatchFileFailed;
    }
  }
  out << "records: " << session.RecordCount() << '\n';
  return kBatchSucceeded;
}

}  // namespace exports
