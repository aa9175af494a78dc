#pragma once
// "Write TLM File": the record the window shows as a plain-text report of 42 lines, CR LF after
// each, copied from the window's texts as they stand (a value the operator typed over is
// reported as typed).
//   PELIKO-5 Telemetry Decoder   <notice>
//   =======================================================
//
//   OBC Timestamp: 07/20/22 10:11:12
//
//   OBDH Temperature: 21 C                    (34 lines: caption, ": ", value, " ", unit)
//   ...
//
//   HAM message:
//   Hello from space
//
// The message is byte text padded with zero bytes. In the report its zero bytes are left out
// and every other control character (codes 1 to 31 and 127) is written as ".", so the report
// stays plain text of exactly 42 lines whatever the satellite sent; bytes from 128 on are
// written unchanged.

#include <optional>
#include <string>
#include <string_view>

#include "core/display_model.hpp"
#include "core/session.hpp"
#include "exports/file_output.hpp"

namespace exports {

inline constexpr std::string_view kReportTitle = " Telemetry Decoder";
inline constexpr std::string_view kReportNotice = "(c) the tlm-decoder developers";

std::string TlmReport(const core::DisplayModel& display);

// MessageText as the report writes it.
std::string PrintableMessage(std::string_view message);

// Whether a file's first line shows it is a report this export wrote (whatever satellite).
bool IsTlmReportLine(std::string_view first_line);

// The output beside CurrentPath (see ChooseExportPath): an earlier report is replaced, a file
// on FileList or any other file is not. nullopt when no name is free.
std::optional<std::string> TlmPath(const core::Session& session);

// The menu command: CurrentPath := SatelliteName ".tlm" when empty, then the report and
// StatusLine.
ExportResult WriteTlmReport(core::Session& session);

}  // namespace exports
