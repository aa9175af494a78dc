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
// Every StatusLine text goes to standard output as a line, the record count last. A file that
// cannot be read gives one line "tlm-decoder: cannot read <path>: <reason>" on standard error
// each, and no output is written; an output that cannot be written ends the run with one line.
// The same bytes as the window would give, but streamed: the files are read in fixed chunks and
// every table row and log line is written as it is produced (to temporary files that take their
// places at the end), so the memory a run needs does not grow with the number of beacons.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "settings/command_line.hpp"

namespace headless {

inline constexpr int kBatchSucceeded = 0;
inline constexpr int kBatchFileFailed = 1;  // an input could not be read or an output written
inline constexpr int kBatchUsageError = 2;

inline constexpr std::string_view kBatchHelp =
    "usage: tlm-decoder --batch kiss|satnogs FILE... [--csv] [--jsonl] [--tlm] [--log PATH]\n"
    "\n"
    "Decodes the files without a window, as File > Open KISS File (kiss) or\n"
    "File > Open SatNOGS CSV (satnogs) would, in sorted order; no input is ever\n"
    "changed. Then:\n"
    "  --csv        write the CSV table, as TLM File > Write CSV File (beside the\n"
    "               last file; a file there that the decoder did not write, such as\n"
    "               the export obs.csv, is kept and obs_decoded.csv written instead)\n"
    "  --jsonl      write JSON Lines, as TLM File > Write JSON File: <name>.jsonl\n"
    "               by the same naming rule, one object per beacon with the UTC\n"
    "               time, satellite, sender and the channels by caption\n"
    "  --tlm        write the TLM report of record 1, as TLM File > Write TLM File\n"
    "  --log PATH   write the frame log to PATH (an existing file there is replaced\n"
    "               only when it is an earlier frame log)\n"
    "  --           the arguments after it are files\n"
    "Prints every status line, then \"records: N\". Exit status 0 on success, 1 when\n"
    "an input cannot be read or an output cannot be written, 2 for a wrong command\n"
    "line.\n";

// Runs a parsed --batch command line. Returns the exit status.
int RunBatch(const settings::CommandLine& line, std::ostream& out, std::ostream& err);

// The same from the arguments after "--batch": parses them as the program does first.
int RunBatchConversion(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace headless
