#pragma once
// The command line of every mode, read by one parser before anything else starts (no display
// is needed to be told an option is wrong):
//   tlm-decoder [--screenshot PNG] [--config PATH] [--capture-dir DIR] [FILE...]   the window
//   tlm-decoder --batch kiss|satnogs FILE... [--csv] [--jsonl] [--tlm] [--log PATH] [--config PATH]
//   tlm-decoder --live [--config PATH] [--capture-dir DIR]
//   tlm-decoder --check-config [--config PATH] [--capture-dir DIR]
//   tlm-decoder --help | -h | --version
// "--opt=value" is the same as "--opt value"; after "--" every argument is a file.
//   {"--bogus"}           => error "unknown option --bogus"
//   {"--batch", "kiss"}   => error "--batch needs at least one file"
//   {"--csv", "a.kss"}    => error "--csv belongs to --batch"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

enum class Mode { kWindow, kBatch, kLive, kCheckConfig, kHelp, kVersion };
enum class BatchKind { kKiss, kSatnogs };

struct CommandLine {
  Mode mode = Mode::kWindow;
  std::vector<std::string> files;  // the window's or the batch's inputs
  std::optional<std::string> screenshot;
  std::optional<std::string> config_path;
  std::optional<std::string> capture_dir;
  BatchKind batch_kind = BatchKind::kKiss;
  bool csv = false;
  bool jsonl = false;
  bool tlm = false;
  std::optional<std::string> log_path;
  // Options the window hands on to Qt ("-platform offscreen", "-style Fusion").
  std::vector<std::string> toolkit_options;
  std::string error;  // a command line that cannot be run: why, in one line
};

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// What a command line that cannot be run prints on standard error: the reason and the usage.
//   "tlm-decoder: unknown option --bogus\n" followed by kUsage and a pointer to --help
std::string UsageErrorText(std::string_view reason);

inline constexpr std::string_view kUsage =
    "usage: tlm-decoder [--screenshot PNG] [--config PATH] [--capture-dir DIR] [FILE...]\n"
    "       tlm-decoder --batch kiss|satnogs FILE... [--csv] [--jsonl] [--tlm] [--log PATH]\n"
    "       tlm-decoder --live [--config PATH] [--capture-dir DIR]\n"
    "       tlm-decoder --check-config [--config PATH] [--capture-dir DIR]\n"
    "       tlm-decoder --help | --version\n";

}  // namespace settings
