#pragma once
// "Write CSV File": every stored record as one line of a semicolon-separated table beside the
// file that was read. Every field, the last of a line too, is followed by ";", every line by
// CR LF. Values are whole numbers in plain digits; RxTime is copied as the source stored it,
// unquoted, unless it holds ";", a double quote, CR or LF: then it is put in double quotes with
// each double quote doubled (as RFC 4180 quotes), so that every row keeps its 35 fields.
//   time;OBDH Temperature;Satellite Mode;...;Message RSSI;\r\n
//   2022-07-20 10:11:12.345 UTC;21;3;...;-90;\r\n
//   "12:00;\r\n ""a""";21;3;...;-90;\r\n       (the reception time 12:00;<CR><LF> "a")

#include <optional>
#include <string>
#include <string_view>

#include "core/session.hpp"
#include "exports/file_output.hpp"
#include "exports/record_file.hpp"

namespace exports {

// The table's text: the header, then records 1 to the navigator's maximum, leaving out slots
// that have never held a record.
std::string CsvTable(const core::Session& session);

// One record's line of the table, CR LF included, appended to `text`: a writer that streams the
// table reuses one buffer for every row.
void AppendCsvRow(std::string& text, const core::TelemetryRecord& record);

// `field` as the table writes a text that may hold its separator: as it is, or in double quotes
// with its quotes doubled when it holds ";", a double quote, CR or LF.
//   a:b => a:b      a;b => "a;b"      x"y => "x""y"
void AppendCsvField(std::string& text, std::string_view field);

// The header line, without its line end: "time;" and the 34 channel captions, each with ";".
std::string CsvHeader();

// Whether a file's first line shows it is a table this export wrote.
bool IsCsvTableLine(std::string_view first_line);

// The table as a format of the record exports, its header made of the window's channel captions.
RecordFormat CsvFormat(const core::Session& session);

// The output beside CurrentPath (see ChooseExportPath): a SatNOGS export that was read, or any
// other file the decoder did not write, is never replaced. nullopt when no name is free.
std::optional<std::string> CsvPath(const core::Session& session);

// The menu command. It changes nothing but the output file and StatusLine, which names the
// file written; the result tells a caller without a window (the batch mode) how it went.
ExportResult WriteCsvFile(core::Session& session);

}  // namespace exports
