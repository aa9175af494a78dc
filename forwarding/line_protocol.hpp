#pragma once
// A beacon as an InfluxDB point in line protocol, the form InfluxDB's /write and
// /api/v2/write take and `influx write` reads from a .lp file. One line per beacon:
//   beacon,satellite=ORVANIX,source=TK9WMB,station=DL1ABC obdh_temperature=-14i,
//     satellite_mode="TRANSMIT",satellite_mode_code=6i,...,message_rssi=-90i,
//     receiver="127.0.0.1:8001" 1658311872005
//   measurement  beacon
//   tags         satellite (PELIKO-5, ORVANIX), source (the sender's callsign: the AX.25
//                source, not the receiver), station (the receiving station's CALLSIGN); a tag
//                with no text is left out
//   fields       one per channel, named by its key (ChannelKey: the caption in lower case, every
//                run of other characters one "_": "Temp -Z" => temp_z). Every channel is an
//                integer (a field times an integer factor), written with the i suffix; a coded
//                channel is its name as a string field plus its code as the integer field
//                <key>_code (a code that names nothing: "UNKNOWN (102)", core::CodeName). So
//                each field has one type forever, which InfluxDB requires of a field of a
//                measurement: influxd refuses a point whose field changes type.
//                Last, a live beacon's receiver="..." (which of the station's receivers heard
//                it, as the log names the source: "127.0.0.1:8001", "/dev/ttyUSB0"); a beacon
//                read from a file has none.
//   time         the reception time in milliseconds since 1970 UTC: the writes ask for
//                precision=ms. A beacon written twice is the same series and time, so InfluxDB
//                keeps one point: a resend after a crash does no harm.
// A record whose reception time names no UTC moment (see exports::JsonTime) has no point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.hpp"
#include "core/telemetry_record.hpp"
#include "exports/record_file.hpp"

namespace forwarding {

// Where a text from outside goes in a line: a tag value (a callsign) or a string field (a
// receiver's name, a code's name). Each part of a line has its own escapes, as influxd 1.x reads
// them back:
//   measurement          a backslash before "," and " "         beacon
//   tag key, field key   a backslash before ",", "=" and " "    station, obdh_temperature
//   tag value            as a key                                DL1\ ABC  => DL1 ABC
//   string field value   a backslash before " and \             "a\"b\\c" => a"b\c
// The measurement and every key here are fixed names of lower-case letters, digits and "_",
// which need none. In a tag value any other backslash is a character of its own: DL1\AB is
// stored as DL1\AB (written DL1\\AB, as a string field wants, it is stored doubled), and
// DL1\\,AB as DL1\,AB. What influxd cannot store in a tag value is written as the nearest it
// can:
//   a line end           ends the line, and escaped it keeps its backslash: an escaped blank
//                        instead
//   a last backslash     would escape the separator after it: an escaped blank follows it, so
//                        DL1AB\ is stored as "DL1AB\ " (a callsign never ends in a blank)
//   no text              influxd refuses an empty tag value: the tag is left out
// Every byte from 0x80 is one character (U+0080 to U+00FF), as JSON Lines reads byte text,
// written in UTF-8: the text influxd gives back is the one JSON Lines shows.
enum class LineProtocolPart { kTagValue, kStringField };

// `bytes` escaped for `part`, appended to `out` (without the quotes of a string field).
void AppendLineProtocolText(std::string& out, std::string_view bytes, LineProtocolPart part);

// The channel's key in line protocol and in MQTT topics: "OBDH Temperature" => obdh_temperature.
const std::string& ChannelKey(int channel);

// "2022-07-20T10:11:12.005Z" => 1658311872005; nullopt for any other text.
std::optional<std::int64_t> IsoTimeToUnixMs(std::string_view iso);

// The record's reception time in ms since 1970 UTC, when its stamp names one.
std::optional<std::int64_t> RecordUnixMs(const core::TelemetryRecord& record,
                                         const core::RegionalDateFormat& format);

// Appends the point of `record` received at `unix_ms` by `receiver` ("" for none), with its
// line end, to `out`.
void AppendLineProtocol(std::string& out, const core::TelemetryRecord& record,
                        std::string_view station, std::int64_t unix_ms,
                        std::string_view receiver = {});

// Line protocol as a format of the record exports: <name>.lp by the rule of every export, a
// comment line naming the precision, then the points of the records that have a UTC time:
//   # tlm-decoder line protocol, precision ms (influx write --precision ms)
// That first line tells an earlier file of this export, so a foreign .lp file is never replaced.
exports::RecordFormat LineProtocolFormat(const core::Session& session, std::string station);

// Whether a line has the shape of a line this format writes.
bool IsLineProtocolLine(std::string_view first_line);

}  // namespace forwarding
