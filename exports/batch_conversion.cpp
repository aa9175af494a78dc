#include "exports/batch_conversion.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <variant>

#include "core/session.hpp"
#include "exports/console_platform.hpp"
#include "exports/csv_export.hpp"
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

// Why `path` cannot be read, or "" when it can.
std::string UnreadableReason(const std::string& path) {
  std::error_code status;
  if (std::filesystem::is_directory(path, status)) return std::strerror(EISDIR);
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return errno != 0 ? std::strerror(errno) : "cannot be opened";
  std::fclose(file);
  return {};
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
    shown_.push_back(status);
    out_ << status << '\n';
  }
  bool WasShown(const std::string& text) const {
    return std::find(shown_.begin(), shown_.end(), text) != shown_.end();
  }

 private:
  const core::Session& session_;
  std::ostream& out_;
  std::string printed_;
  std::vector<std::string> shown_;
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
  for (const std::string& file : options.files) {
    const std::string reason = UnreadableReason(file);
    if (!reason.empty()) {
      Fail(err, "cannot read " + file + ": " + reason);
      return kBatchFileFailed;
    }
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
  if (options.kind == InputKind::kKiss) {
    sources::MnuOpenKISSFile_Click(session, dialog);
  } else {
    sources::MnuOpenServerLog_Click(session, dialog);
  }
  // Each file is announced on StatusLine, and the window repaints, before it is read. The
  // SatNOGS command ends at a file whose line ends it could not rewrite, before that point.
  for (const std::string& file : session.display.file_list) {
    if (!status.WasShown(file)) {
      Fail(err, "cannot read " + file + ": its line ends could not be rewritten");
      return kBatchFileFailed;
    }
  }
  status.Update();

  if (options.csv && !Export(session, WriteCSVFile_Click, status, err)) return kBatchFileFailed;
  if (options.tlm && !Export(session, WriteTLMFile_Click, status, err)) return kBatchFileFailed;
  if (options.log_path) {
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
