#include "settings/command_line.hpp"

#include <algorithm>
#include <array>

namespace settings {

namespace {

// Qt's own options that take a value; only the window passes them on.
constexpr std::array<std::string_view, 6> kToolkitOptions{
    "-platform", "-display", "-style", "-stylesheet", "-geometry", "-qwindowgeometry"};

bool IsToolkitOption(std::string_view arg) {
  return std::find(kToolkitOptions.begin(), kToolkitOptions.end(), arg) != kToolkitOptions.end();
}

class Parser final {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  CommandLine Run() && {
    // Help wins over anything else on the line, as long as it is not a file after "--".
    const auto options_end = std::find(args_.begin(), args_.end(), "--");
    if (std::find(args_.begin(), options_end, "--help") != options_end ||
        std::find(args_.begin(), options_end, "-h") != options_end) {
      line_.mode = Mode::kHelp;
      return std::move(line_);
    }
    bool mode_named = false;
    for (i_ = 0; i_ < args_.size() && line_.error.empty(); ++i_) {
      const std::string& arg = args_[i_];
      if (only_files_ || arg.empty() || arg[0] != '-' || arg == "-") {
        line_.files.push_back(arg);
      } else if (arg == "--") {
        only_files_ = true;
      } else if (arg == "--version") {
        line_.mode = Mode::kVersion;
        return std::move(line_);
      } else if (arg == "--batch" || arg == "--live") {
        if (mode_named) return Fail("--batch and --live are two modes: give one");
        mode_named = true;
        line_.mode = arg == "--batch" ? Mode::kBatch : Mode::kLive;
        if (line_.mode == Mode::kBatch) BatchKindArgument();
      } else if (arg == "--check-config") {
        if (mode_named) return Fail("--check-config is a mode of its own: give one mode");
        mode_named = true;
        line_.mode = Mode::kCheckConfig;
      } else if (IsToolkitOption(arg)) {
        const auto value = Value(arg);
        if (value) line_.toolkit_options.insert(line_.toolkit_options.end(), {arg, *value});
      } else {
        Option(arg);
      }
    }
    if (line_.error.empty()) CheckModes();
    return std::move(line_);
  }

 private:
  void BatchKindArgument() {
    if (i_ + 1 < args_.size() && (args_[i_ + 1] == "kiss" || args_[i_ + 1] == "satnogs")) {
      line_.batch_kind = args_[++i_] == "kiss" ? BatchKind::kKiss : BatchKind::kSatnogs;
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
    std::optional<std::string>* target = nullptr;
    if (name == "--screenshot") target = &line_.screenshot;
    if (name == "--config") target = &line_.config_path;
    if (name == "--capture-dir") target = &line_.capture_dir;
    if (name == "--log") target = &line_.log_path;
    if (target == nullptr) return Unknown(arg);
    if (equals != std::string::npos) {
      *target = arg.substr(equals + 1);
    } else {
      *target = Value(name);
    }
    if (*target && (*target)->empty()) Fail(name + " needs a value");
  }

  // The batch's switches, which take no value.
  bool* Flag(const std::string& name) {
    if (name == "--csv") return &line_.csv;
    if (name == "--jsonl") return &line_.jsonl;
    if (name == "--tlm") return &line_.tlm;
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
      if (line_.log_path) return Belongs("--log", "--batch");
    }
    if (line_.screenshot && mode != Mode::kWindow) return Belongs("--screenshot", "the window");
    if (line_.capture_dir && mode == Mode::kBatch) {
      return Belongs("--capture-dir", "the window and --live");
    }
    if (!line_.toolkit_options.empty() && mode != Mode::kWindow) {
      return Belongs(line_.toolkit_options.front(), "the window");
    }
    if (mode == Mode::kBatch && line_.files.empty()) Fail("--batch needs at least one file");
    if (mode == Mode::kLive && !line_.files.empty()) {
      Fail("--live reads no files (" + line_.files.front() + ")");
    }
    if (mode == Mode::kCheckConfig && !line_.files.empty()) {
      Fail("--check-config reads no files (" + line_.files.front() + "); name one with --config");
    }
  }

  void Belongs(std::string_view option, std::string_view mode) {
    Fail(std::string(option) + " belongs to " + std::string(mode));
  }

  void Unknown(const std::string& arg) { Fail("unknown option " + arg); }

  CommandLine Fail(std::string reason) {
    if (line_.error.empty()) line_.error = std::move(reason);
    return line_;
  }

  const std::vector<std::string>& args_;
  std::size_t i_ = 0;
  bool only_files_ = false;
  CommandLine line_;
};

}  // namespace

std::string UsageErrorText(std::string_view reason) {
  std::string text = "tlm-decoder: ";
  text += reason;
  text += '\n';
  text += kUsage;
  text += "Try 'tlm-decoder --help' for more.\n";
  return text;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) { return Parser(args).Run(); }

}  // namespace settings
