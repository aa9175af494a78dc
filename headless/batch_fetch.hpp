#pragma once
// tlm-batch fetch: SatNOGS DB's archive of one satellite into the local mirror, and its newest
// element set into a TLE file, without a window. The token comes from the environment's
// SATNOGS_DB_TOKEN, --token-file FILE or conf.ini's SATNOGS_DB_TOKEN_FILE, never from the command
// line, and is never printed.
//   tlm-batch fetch satnogs --satellite PELIKO-5 --output-dir mirror --jsonl
//     stderr: fetch 99001: 40 pages, 3980 frames, 3980 new
//             fetch 99001: 40 pages, 3980 frames, 3980 new; 429: waiting 30 s as asked
//     stdout: SatNOGS DB: 99001 4012 frames added, 3 files
//             (then the conversion's status lines over the day files that received frames)
//   exit 0 complete, 1 stopped early (the line says where the next run goes on), 2 usage or
//   token errors
//   tlm-batch fetch tle --norad 99001 --output peliko5.tle
//     stdout: peliko5.tle: element set of 2026-12-14T06:00:00Z from Space-Track

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace headless {

inline constexpr std::string_view kFetchUsage =
    "usage: tlm-batch fetch satnogs (--norad N | --satellite PELIKO-5|ORVANIX)\n"
    "                 [--since T] [--until T] [--output-dir DIR] [--api URL]\n"
    "                 [--token-file FILE] [--config PATH]\n"
    "                 [--retries N] [--jsonl] [--csv] [--passes] [--influx URL]\n"
    "       tlm-batch fetch tle (--norad N | --satellite NAME) [--output FILE]\n"
    "                 [--api URL] [--token-file FILE] [--config PATH]\n";

inline constexpr std::string_view kFetchHelpText =
    "Without a station: fetches from SatNOGS DB's telemetry API what the network's\n"
    "stations uploaded. A token is needed (SatNOGS DB > your profile > API key): the\n"
    "environment's SATNOGS_DB_TOKEN, or --token-file FILE (the token alone), or\n"
    "conf.ini's SATNOGS_DB_TOKEN_FILE; it is never taken from the command line\n"
    "and never printed.\n"
    "  fetch satnogs  keeps a local mirror of one satellite: one file per UTC day,\n"
    "               DIR/satnogs-<NORAD>-<YYYY-MM-DD>.csv, in the SatNOGS export form\n"
    "               that tlm-batch satnogs and File > Open SatNOGS CSV read (time,\n"
    "               frame, observation, observer), oldest first, no frame twice. A\n"
    "               new run asks from the newest frame held minus an hour (uploads\n"
    "               that come late), or from --since; with neither, the whole\n"
    "               history; up to --until, else now. A run that stops keeps what\n"
    "               arrived, says where the next one goes on and leaves\n"
    "               satnogs-<NORAD>.resume there: the next run without --since\n"
    "               asks from there again.\n"
    "  fetch tle      writes the newest element set SatNOGS DB holds as a TLE file\n"
    "               (name line, then lines 1 and 2; default satnogs-<NORAD>.tle); a\n"
    "               file there that is not an element set of the satellite is kept.\n"
    "  --norad N    the satellite's NORAD ID; --satellite PELIKO-5 or ORVANIX takes\n"
    "               conf.ini's NORAD_PELIKO5 or NORAD_ORVANIX (--config PATH: another)\n"
    "  --since T, --until T\n"
    "               UTC times, 2026-12-14 or 2026-12-14T10:00:00Z\n"
    "  --output-dir DIR\n"
    "               the mirror's folder (default: the working folder)\n"
    "  --api URL    the API root (default: conf.ini's SATNOGS_DB_API, else\n"
    "               https://db.satnogs.org/api)\n"
    "  --retries N  how often a failed request is tried again (default 6)\n"
    "  --jsonl, --csv, --passes, --influx URL\n"
    "               then convert the day files that received frames, as tlm-batch\n"
    "               satnogs does (outputs named after the last of them)\n"
    "Progress on standard error (pages, frames, added, skipped, waits), then a\n"
    "summary line. 429 is waited out as asked (at most 10 min a time); 5xx, resets\n"
    "and time-outs are tried again after 1, 2, 4, ... s (--retries). Exit status 0\n"
    "when complete, 1 when the run stopped early or a file could not be written, 2\n"
    "for a wrong command line or a missing or refused token.\n";

// Runs `args`, the arguments after "fetch". `out` and `err` stand for standard output and error.
int RunFetch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace headless
