#pragma once
// The command line of every mode, read by one parser before anything else starts (no display
// is needed to be told an option is wrong). Two programs share it, each with its own name in
// the usage, the help and every error:
//   tlm-decoder [--screenshot PNG] [--config PATH] [--capture-dir DIR] [FILE...]   the window
//   tlm-decoder --batch kiss|satnogs FILE... [--csv] [--jsonl] [--tlm] [--log PATH]
//               [--line-protocol] [--influx URL] [--station CALL] [--output-dir DIR | --stdout]
//   tlm-decoder --live [--config PATH] [--capture-dir DIR]
//   tlm-decoder --check-config [--config PATH] [--capture-dir DIR]
//   tlm-decoder --help | -h | --version
//   tlm-batch kiss|satnogs FILE... [options of --batch]          the batch, its only mode
//   tlm-batch passes [--tle FILE] ...                             the pass prediction
//                                      (settings/passes_command_line.hpp)
//   tlm-batch --help | -h | --version
// "--opt=value" is the same as "--opt value"; after "--" every argument is a file; "-" is
// standard input.
//   {"--bogus"}                 => error "unknown option --bogus"
//   {"--batch", "kiss"}         => error "--batch needs at least one file"
//   {"--csv", "a.kss"}          => error "--csv belongs to --batch"
//   tlm-batch {"--version"}     => mode kVersion

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

enum class Mode { kWindow, kBatch, kLive, kCheckConfig, kHelp, kVersion };
enum class BatchKind { kKiss, kSatnogs };
// The program whose command line it is: tlm-decoder, or tlm-batch, which runs the batch alone
// (its kind of files needs no "--batch" before it).
enum class FrontEnd { kDecoder, kBatch };

struct CommandLine {
  FrontEnd front_end = FrontEnd::kDecoder;
  Mode mode = Mode::kWindow;
  std::vector<std::string> files;  // the window's or the batch's inputs
  std::optional<std::string> screenshot;
  std::optional<std::string> config_path;
  std::optional<std::string> capture_dir;
  BatchKind batch_kind = BatchKind::kKiss;
  bool csv = false;
  bool jsonl = false;
  bool tlm = false;
  bool passes = false;                     // the pass table, <name>_passes.csv
  bool alarms = false;                     // the level changes, <name>_alarms.csv
  std::optional<std::string> limits_path;  // --limits: another file than the limits.ini found
  // The batch's way into InfluxDB: a .lp file (--line-protocol), or the database itself
  // (--influx URL, its token from the environment's INFLUX_TOKEN); --station names the
  // receiving station in the points' station tag.
  bool line_protocol = false;
  std::optional<std::string> influx_url;
  std::optional<std::string> station;
  std::optional<std::string> log_path;
  // Where the batch's outputs go instead of beside the last file: a folder, or standard output
  // (one output only, the status lines then going to standard error).
  std::optional<std::string> output_dir;
  bool to_stdout = false;
  // Options the window hands on to Qt ("-platform offscreen", "-style Fusion").
  std::vector<std::string> toolkit_options;
  std::string error;  // a command line that cannot be run: why, in one line
};

// `args` are the arguments after the program's name.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             FrontEnd front_end = FrontEnd::kDecoder);

// "tlm-decoder" or "tlm-batch".
std::string_view ProgramName(FrontEnd front_end);

// The argument that names standard input as a file.
inline constexpr std::string_view kStandardInput = "-";

// What a command line that cannot be run prints on standard error: the reason and the usage.
//   "tlm-decoder: unknown option --bogus\n" followed by kUsage and a pointer to --help
std::string UsageErrorText(std::string_view reason, FrontEnd front_end = FrontEnd::kDecoder);

inline constexpr std::string_view kUsage =
    "usage: tlm-decoder [--screenshot PNG] [--config PATH] [--capture-dir DIR] [FILE|DIR...]\n"
    "       tlm-decoder --batch kiss|satnogs FILE|DIR... [--csv] [--jsonl] [--tlm] [--log PATH]\n"
    "                   [--passes] [--alarms] [--limits PATH] [--config PATH]\n"
    "                   [--line-protocol] [--influx URL] [--station CALL]\n"
    "                   [--output-dir DIR | --stdout]\n"
    "       tlm-decoder --live [--config PATH] [--capture-dir DIR]\n"
    "       tlm-decoder --check-config [--config PATH] [--capture-dir DIR]\n"
    "       tlm-decoder --help | --version\n";

inline constexpr std::string_view kBatchUsage =
    "usage: tlm-batch kiss|satnogs FILE|DIR... [--csv] [--jsonl] [--tlm] [--log PATH]\n"
    "                 [--passes] [--alarms] [--limits PATH] [--config PATH]\n"
    "                 [--line-protocol] [--influx URL] [--station CALL]\n"
    "                 [--output-dir DIR | --stdout]\n"
    "       tlm-batch passes [--tle FILE] [--from TIME] [--days N]\n"
    "                 [--config PATH | --location LAT,LON[,ALT_M]]\n"
    "                 [--min-elevation DEG] [--output-dir DIR]\n"
    "       tlm-batch fetch satnogs|tle ... (SatNOGS DB's archive: see --help)\n"
    "       tlm-batch --help | --version\n";

// kUsage or kBatchUsage.
std::string_view Usage(FrontEnd front_end);

}  // namespace settings
