#pragma once
// "Write JSON File": every stored record as one JSON object on a line of its own (JSON Lines),
// in record order, beside the file that was read, for tools that take telemetry by name
// (pandas, InfluxDB, Grafana). One line, LF-ended, per record:
//   {"time": "2022-07-20T10:11:12.005Z", "satellite": "ORVANIX", "source": "TK9WMB",
//    ["receiver": "127.0.0.1:8001",] "values": {"OBDH Temperature": -14, "Satellite Mode":
//    "TRANSMIT", ..., "Last Reset Cause": "UNKNOWN (102)", ..., "Message RSSI": -90},
//    "codes": {"Satellite Mode": 6, ..., "Last Reset Cause": 102, "Last Error Code": 209}}
//   time       the reception time in UTC with milliseconds; null when the record's stamp does
//              not say which moment in UTC it is (see JsonTime)
//   satellite  "PELIKO-5" or "ORVANIX" by the beacon's sender; null for any other sender
//   source     the sender as the address label showed it for that beacon
//   receiver   only for a beacon heard live: the station's receiver that heard it, as the log
//              names the source ("127.0.0.1:8001", "/dev/ttyUSB0"); a beacon read from a file
//              has no such key, so a file gives the same lines as before receivers were named
//   values     the channels by caption in channel order; numbers as the CSV table writes them
//              (never the locale's digits or decimal comma); coded channels by name, a code that
//              names nothing as "UNKNOWN (<code>)" (core::CodeName)
//   codes      the six coded channels by caption, each its code as a number, on every line
// Every key keeps one JSON type on every line, whatever a beacon held (a string, or a number),
// so that pandas and jq see one type per column; null stands only for a value that is not
// there: a time that names no UTC moment, a sender of no satellite.
// Texts are byte text, one character per byte, as everywhere in the decoder: '"', '\' and
// control characters are escaped, and bytes from 0x80 on become \u0080 to \u00FF, so every
// line is ASCII and valid JSON whatever bytes a frame carried.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.hpp"
#include "core/session.hpp"
#include "exports/file_output.hpp"
#include "exports/record_file.hpp"

namespace exports {

// `bytes` as a JSON string, quotes included, appended to `out`.
//   a"b\<LF>  => "a\"b\\\n"      byte 0x01 => "\u0001"      byte 0xE9 => "\u00e9"
void AppendJsonString(std::string& out, std::string_view bytes);

// A record's reception time as ISO 8601 UTC with milliseconds, "2022-07-20T10:11:12.005Z", or
// nullopt. Which stamps name a UTC moment:
//   "2022-07-20 10:11:12.005"       the live client's stamp, taken from the UTC clock
//   "2022-07-20 10:11:12.005 UTC"   a capture's text timestamp frame
//   "2022-07-20 10:11:12"           a SatNOGS export's time, which SatNOGS gives in UTC: .000
//   "07/20/22 10:11:12.005 UTC"     a capture's numeric timestamp frame, a UTC count written in
//                                   the regional date form: read back with that same form
// Anything else (a stamp some other program wrote, a date that does not exist) has no time.
std::optional<std::string> JsonTime(std::string_view rx_time,
                                    const core::RegionalDateFormat& format);

// The same moment as JsonTime names, before it is written: for outputs that want a number.
struct JsonMoment {
  core::CivilTime civil;
  int millis = 0;
  // Milliseconds since 1970-01-01 00:00:00 UTC.
  std::int64_t UnixMs() const { return core::FromCivil(civil).seconds * 1000 + millis; }
};
std::optional<JsonMoment> JsonReceptionMoment(std::string_view rx_time,
                                              const core::RegionalDateFormat& format);

// Whether a file's first line has the shape of a line this export writes.
bool IsJsonLinesLine(std::string_view first_line);

// JSON Lines as a format of the record exports, its keys the window's channel captions. The
// format reads the session's regional date form, so it must not outlive the session.
RecordFormat JsonLinesFormat(const core::Session& session);

// <name>.jsonl beside CurrentPath, by the rule of every export (ChooseExportPath).
std::optional<std::string> JsonlPath(const core::Session& session);

// The menu command. It changes nothing but the output file and StatusLine, which names the
// file written.
ExportResult WriteJsonlFile(core::Session& session);

}  // namespace exports
