#pragma once
// The headless batch mode: files read exactly as the File menu's open command of their kind
// reads them, then the CSV table, JSON Lines and/or the TLM report written exactly as the menu
// commands write them (beside the last file), without a window and without Qt.
//   tlm-decoder --batch kiss b.kss a.kss --csv
//     stdout: a.kss
//             b.kss
//             a.kss: 1 beacon decoded, 0 frames skipped; b.kss: ...; in all 2 beacons ...
//             b.csv has been written
//             records: 2
// Every StatusLine text goes to standard output as a line, flushed at once so that a log shows
// each file as it is read, the record count last. A file that cannot be read gives one line
// "tlm-decoder: cannot read <path>: <reason>" on standard error each (tlm-batch: under its own
// name), and no output is written; an output that cannot be written ends the run with one line.
// The same bytes as the window would give, but streamed: the files are read in fixed chunks and
// every table row and log line is written as it is produced (to temporary files that take their
// places at the end), so the memory a run needs does not grow with the number of beacons.
//
// In a pipe: "-" reads standard input, --stdout writes the one output asked for to standard
// output (the status lines then go to standard error), --output-dir puts the files in a folder
// instead of beside the last input. A FIFO, a device or a name in /dev (/dev/stdin, /dev/fd/3)
// is read as a stream then; without either, nothing is ever written beside such a name.
//   cat pass.kss | tlm-batch kiss - --stdout --jsonl > pass.jsonl   (the bytes of pass.jsonl)

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/command_line.hpp"
#include "settings/configuration.hpp"

namespace headless {

inline constexpr int kBatchSucceeded = 0;
inline constexpr int kBatchFileFailed = 1;  // an input could not be read or an output written
inline constexpr int kBatchUsageError = 2;

// The name StatusLine gives to standard output as an output.
inline constexpr std::string_view kStandardOutputName = "standard output";
// The name the status lines give to standard input as an input.
inline constexpr std::string_view kStandardInputName = "(standard input)";

// Why the outputs may not go to `folder` (--output-dir), or "". A folder that is not there yet
// is made, with the folders above it, unless it would lie in a system folder.
std::string OutputFolderRefusal(const std::string& folder);

// conf.ini of a batch run: --config (`option`), else the usual one, which may be missing. Its
// notices go to `err` as the window and the recorder tell them; nullopt (the reason told too)
// when a file that is named cannot be read. `path` receives the file's path.
std::optional<settings::Configuration> ReadBatchConfiguration(
    const std::optional<std::string>& option, std::string_view program, std::ostream& err,
    std::string& path);

// What both programs' help tells of the batch, after the usage.
inline constexpr std::string_view kBatchHelpText =
    "Decodes the files without a window, as File > Open KISS File (kiss) or\n"
    "File > Open SatNOGS CSV (satnogs) would, in sorted order; no input is ever\n"
    "changed; a FILE of - is standard input; a folder gives its files of the kind\n"
    "(*.kss for kiss, *.csv for satnogs), in name order, and one without any\n"
    "counts as an input that cannot be read. A file whose first bytes show the\n"
    "other kind (a KISS capture given to satnogs, an export given to kiss) is\n"
    "refused, naming the kind that reads it, and nothing is written. Then:\n"
    "  --csv        write the CSV table, as TLM File > Write CSV File (beside the\n"
    "               last file; a file there that the decoder did not write, such as\n"
    "               the export obs.csv, is kept and obs_decoded.csv written instead;\n"
    "               for pass.kss beside the export pass.csv, pass_kss.csv)\n"
    "  --jsonl      write JSON Lines, as TLM File > Write JSON File: <name>.jsonl\n"
    "               by the same naming rule, one object per beacon with the UTC\n"
    "               time, satellite, sender, the channels by caption and the\n"
    "               coded channels' codes; each key has one JSON type (a code\n"
    "               without a name reads \"UNKNOWN (102)\")\n"
    "  --tlm        write the TLM report of record 1, as TLM File > Write TLM File\n"
    "  --passes     write the pass table, <name>_passes.csv: per pass (one satellite's\n"
    "               beacons less than 20 min apart, or conf.ini's PASS_GAP_MIN) its\n"
    "               start, end, beacons heard and expected by its Beacon Period,\n"
    "               completeness, resets, alarms and min/max/mean of every channel\n"
    "  --alarms     write the level changes against the limits, <name>_alarms.csv\n"
    "               (a line says so when there are no limits at all)\n"
    "  --limits PATH\n"
    "               the limits file (default: conf.ini's LIMITS, else limits.ini\n"
    "               beside conf.ini, if any)\n"
    "  --config PATH\n"
    "               the conf.ini of --passes and --alarms instead of the usual one\n"
    "  --line-protocol\n"
    "               write InfluxDB line protocol: <name>.lp by the same naming rule,\n"
    "               one point per beacon with a UTC time, in ms: POST it to\n"
    "               InfluxDB's /write?db=DB&precision=ms (curl --data-binary @FILE)\n"
    "  --influx URL write every beacon into InfluxDB at its write endpoint,\n"
    "               http://HOST:8086/write?db=NAME (1.x) or\n"
    "               http://HOST:8086/api/v2/write?org=ORG&bucket=BUCKET (2.x; the\n"
    "               token from the environment's INFLUX_TOKEN), 5,000 points a request\n"
    "  --station CALL\n"
    "               the receiving station's tag of --line-protocol and --influx\n"
    "  --log PATH   write the frame log to PATH (an existing file there is replaced\n"
    "               only when it is an earlier frame log)\n"
    "  --output-dir DIR\n"
    "               write the outputs into the folder DIR (made, with its parents,\n"
    "               when it is not there), named as if the last file lay there;\n"
    "               standard input is named stdin (stdin.csv, ...)\n"
    "  --stdout, -o -\n"
    "               write the one output asked for to standard output; the status\n"
    "               lines then go to standard error\n"
    "  --           the arguments after it are files\n"
    "With --stdout or --output-dir a pipe, a device or /dev/stdin is read as a\n"
    "stream; without them nothing is ever written beside one, and - needs one of\n"
    "them when there are outputs. conf.ini is read for --passes and --alarms only\n"
    "(LIMITS, PASS_GAP_MIN); a key of a --config file that the run does not use\n"
    "is named. A path on the command line is taken from the working folder, a\n"
    "path in conf.ini from conf.ini's folder.\n"
    "Prints every status line as it comes, then \"records: N\"; on a terminal, a run\n"
    "over several files, a stream or a large file shows a progress line on\n"
    "standard error meanwhile. Exit status 0 on success, 1 when an input cannot be\n"
    "read or an output cannot be written, 2 for a wrong command line.\n";

// The help of the batch under the name of the program that runs it: tlm-decoder's help prints
// it after its own, tlm-batch's is this alone.
std::string BatchHelp(settings::FrontEnd front_end);

// What the run's console is: where the status lines and a progress line may show.
struct BatchConsole {
  bool stdout_is_terminal = false;
  bool stderr_is_terminal = false;
};

// The process's standard output and error as they are.
BatchConsole StandardConsole();

// Runs a parsed --batch command line. Returns the exit status. `out` and `err` stand for
// standard output and error; "-" is always the process's standard input.
int RunBatch(const settings::CommandLine& line, std::ostream& out, std::ostream& err,
             BatchConsole console = {});

// The same from the arguments after "--batch": parses them as the program does first.
int RunBatchConversion(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace headless
