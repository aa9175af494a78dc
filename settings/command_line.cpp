#include "settings/command_line.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace settings {

namespace {

// Qt's own options that take a value; only the window passes them on.
constexpr std::array<std::string_view, 6> kToolkitOptions{
    "-platform", "-display", "-style", "-stylesheet", "-geometry", "-qwindowgeometry"};

bool IsToolkitOption(std::string_view arg) {
  return std::find(kToolkitOptions.begin(), kToolkitOptions.end(), arg) != kToolkitOptions.end();
}

std::optional<BatchKind> KindNamed(std::string_view name) {
  if (name == "kiss") return BatchKind::kKiss;
  if (name == "satnogs") return BatchKind::kSatnogs;
  return std::nullopt;
}

class Parser final {
 public:
  Parser(const std::vector<std::string>& args, FrontEnd front_end) : args_(args) {
    line_.front_end = front_end;
    if (front_end == FrontEnd::kBatch) {
      // tlm-batch has no other mode: its first argument that is not an option is the kind.
      line_.mode = Mode::kBatch;
      kind_pending_ = true;
    }
  }

  CommandLine Run() && {
    // Help wins over anything else on the line, as long as it is not a file after "--".
    const auto options_end = std::find(args_.begin(), args_.end(), "--");
    if (std::find(args_.begin(), options_end, "--help") != options_end ||
        std::find(args_.begin(), options_end, "-h") != options_end) {
      line_.mode = Mode::kHelp;
      return std::move(line_);
    }
    for (i_ = 0; i_ < args_.size() && line_.error.empty(); ++i_) {
      const std::string& arg = args_[i_];
      if (only_files_ || arg.empty() || arg[0] != '-' || arg == kStandardInput) {
        Positional(arg);
      } else if (arg == "--") {
        only_files_ = true;
      } else if (arg == "--version") {
        line_.mode = Mode::kVersion;
        return std::move(line_);
      } else if (arg == "--batch" && IsBatchProgram()) {
        if (!kind_pending_) return Fail("--batch after the kind of the files: give the kind once");
        BatchKindArgument();
      } else if ((arg == "--batch" || arg == "--live") && !IsBatchProgram()) {
        if (mode_named_) return Fail("--batch and --live are two modes: give one");
        mode_named_ = true;
        line_.mode = arg == "--batch" ? Mode::kBatch : Mode::kLive;
        if (line_.mode == Mode::kBatch) BatchKindArgument();
      } else if (arg == "--check-config" && !IsBatchProgram()) {
        if (mode_named_) return Fail("--check-config is a mode of its own: give one mode");
        mode_named_ = true;
        line_.mode = Mode::kCheckConfig;
      } else if (IsToolkitOption(arg) && !IsBatchProgram()) {
        const auto value = Value(arg);
        if (value) line_.toolkit_options.insert(line_.toolkit_options.end(), {arg, *value});
      } else {
        Option(arg);
      }
    }
    if (line_.error.empty()) CheckModes();
    if (line_.error.empty() && line_.mode == Mode::kBatch) CheckBatch();
    return std::move(line_);
  }

 private:
  bool IsBatchProgram() const { return line_.front_end == FrontEnd::kBatch; }

  void Positional(const std::string& arg) {
    if (!kind_pending_ || only_files_) {
      line_.files.push_back(arg);
      return;
    }
    kind_pending_ = false;
    const std::optional<BatchKind> kind = KindNamed(arg);
    if (kind) {
      line_.batch_kind = *kind;
    } else {
      Fail("the kind of the files comes first, kiss or satnogs, not " + arg);
    }
  }

  void BatchKindArgument() {
    kind_pending_ = false;
    const std::optional<BatchKind> kind =
        i_ + 1 < args_.size() ? KindNamed(args_[i_ + 1]) : std::nullopt;
    if (kind) {
      line_.batch_kind = *kind;
      ++i_;
    } else {
      Fail("--batch needs the kind of the files: kiss or satnogs");
    }
  }

  // "--name value" or "--name=value".
  void Option(const std::string& arg) {
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (bool* flag = Flag(name)) {
      if (equals != std::string::npos) return Unknown(arg);
      *flag = true;
      return;
    }
    std::optional<std::string>* target = ValueTarget(name);
    if (target == nullptr) return Unknown(arg);
    if (equals != std::string::npos) {
      *target = arg.substr(equals + 1);
    } else {
      *target = Value(name);
    }
    if (*target && (*target)->empty()) Fail(name + " needs a value");
  }

  // The options that take a value; tlm-batch knows only the batch's.
  std::optional<std::string>* ValueTarget(const std::string& name) {
    if (name == "--config") return &line_.config_path;
    if (name == "--log") return &line_.log_path;
    if (name == "--limits") return &line_.limits_path;
    if (name == "--output-dir") return &line_.output_dir;
    if (name == "--influx") return &line_.influx_url;
    if (name == "--station") return &line_.station;
    if (name == "-o") return &output_;
    if (IsBatchProgram()) return nullptr;
    if (name == "--screenshot") return &line_.screenshot;
    if (name == "--capture-dir") return &line_.capture_dir;
    return nullptr;
  }

  // The batch's switches, which take no value.
  bool* Flag(const std::string& name) {
    if (name == "--csv") return &line_.csv;
    if (name == "--jsonl") return &line_.jsonl;
    if (name == "--tlm") return &line_.tlm;
    if (name == "--passes") return &line_.passes;
    if (name == "--alarms") return &line_.alarms;
    if (name == "--line-protocol") return &line_.line_protocol;
    if (name == "--stdout") return &line_.to_stdout;
    return nullptr;
  }

  std::optional<std::string> Value(const std::string& name) {
    if (i_ + 1 >= args_.size()) {
      Fail(name + " needs a value");
      return std::nullopt;
    }
    return args_[++i_];
  }

  // Options that belong to another mode are mistakes, not something to ignore.
  void CheckModes() {
    const Mode mode = line_.mode;
    if (mode != Mode::kBatch) {
      if (line_.csv) return Belongs("--csv", "--batch");
      if (line_.jsonl) return Belongs("--jsonl", "--batch");
      if (line_.tlm) return Belongs("--tlm", "--batch");
      if (line_.passes) return Belongs("--passes", "--batch");
      if (line_.alarms) return Belongs("--alarms", "--batch");
      if (line_.limits_path) return Belongs("--limits", "--batch");
      if (line_.line_protocol) return Belongs("--line-protocol", "--batch");
      if (line_.influx_url) return Belongs("--influx", "--batch");
      if (line_.station) return Belongs("--station", "--batch");
      if (line_.log_path) return Belongs("--log", "--batch");
      if (line_.output_dir) return Belongs("--output-dir", "--batch");
      if (line_.to_stdout) return Belongs("--stdout", "--batch");
      if (output_) return Belongs("-o", "--batch");
    }
    if (line_.screenshot && mode != Mode::kWindow) return Belongs("--screenshot", "the window");
    if (line_.capture_dir && mode == Mode::kBatch) {
      return Belongs("--capture-dir", "the window and --live");
    }
    if (!line_.toolkit_options.empty() && mode != Mode::kWindow) {
      return Belongs(line_.toolkit_options.front(), "the window");
    }
    if (mode == Mode::kLive && !line_.files.empty()) {
      Fail("--live reads no files (" + line_.files.front() + ")");
    }
    if (mode == Mode::kCheckConfig && !line_.files.empty()) {
      Fail("--check-config reads no files (" + line_.files.front() + "); name one with --config");
    }
  }

  // The batch converts files: where its outputs may go, and what it reads.
  void CheckBatch() {
    if (kind_pending_) return Refuse("needs the kind of the files first: kiss or satnogs");
    if (line_.files.empty()) {
      return Refuse(IsBatchProgram() ? "needs at least one file (- reads standard input)"
                                     : "--batch needs at least one file");
    }
    // Only the pass and alarm tables take conf.ini keys (LIMITS, PASS_GAP_MIN): elsewhere a
    // --config given is a mistake to say.
    if (line_.config_path && !line_.passes && !line_.alarms) {
      return Refuse(
          "--config does not apply: the batch reads conf.ini only for --passes and --alarms");
    }
    if (output_) {
      if (*output_ != kStandardInput) {
        return Refuse("-o takes only - (standard output); for a folder give --output-dir " +
                      *output_);
      }
      line_.to_stdout = true;
    }
    const int outputs = int{line_.csv} + int{line_.jsonl} + int{line_.tlm} + int{line_.passes} +
                        int{line_.alarms} + int{line_.line_protocol};
    if (line_.to_stdout && line_.output_dir) {
      return Refuse("--stdout and --output-dir are two places for the outputs: give one");
    }
    if (line_.to_stdout && outputs != 1) {
      return Refuse(
          "--stdout writes one output: give exactly one of --csv, --jsonl, --tlm, --passes, "
          "--alarms, --line-protocol");
    }
    const auto stdin_count = std::count(line_.files.begin(), line_.files.end(), kStandardInput);
    if (stdin_count > 1) return Refuse("- (standard input) can be read only once");
    if (stdin_count == 1 && outputs > 0 && !line_.to_stdout && !line_.output_dir) {
      Fail("- (standard input) has no folder to write beside: give --stdout or --output-dir DIR");
    }
  }

  void Belongs(std::string_view option, std::string_view mode) {
    Fail(std::string(option) + " belongs to " + std::string(mode));
  }

  void Unknown(const std::string& arg) { Fail("unknown option " + arg); }

  void Refuse(std::string reason) { Fail(std::move(reason)); }

  CommandLine Fail(std::string reason) {
    if (line_.error.empty()) line_.error = std::move(reason);
    return line_;
  }

  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  bool only_files_ = false;
  bool mode_named_ = false;
  bool kind_pending_ = false;
  std::optional<std::string> output_;  // -o's value, which may only be "-"
  CommandLine line_;
};

}  // namespace

std::string_view ProgramName(FrontEnd front_end) {
  return front_end == FrontEnd::kBatch ? "tlm-batch" : "tlm-decoder";
}

std::string_view Usage(FrontEnd front_end) {
  return front_end == FrontEnd::kBatch ? kBatchUsage : kUsage;
}

std::string UsageErrorText(std::string_view reason, FrontEnd front_end) {
  const std::string name(ProgramName(front_end));
  std::string text = name + ": ";
  text += reason;
  text += '\n';
  text += Usage(front_end);
  text += "Try '" + name + " --help' for more.\n";
  return text;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, FrontEnd front_end) {
  return Parser(args, front_end).Run();
}

}  // namespace settings
