#pragma once
// Writing an export file whole. The bytes go to a temporary file beside the target, which then
// replaces the target in one step, so a failed write leaves an older file of that name as it was
// and never leaves a half-written one.
//   WriteWholeFile("/data/pass.csv", text)    => "" (written)
//   WriteWholeFile("/missing/pass.csv", text) => "No such file or directory"

#include <string>
#include <string_view>

namespace exports {

// How an export command went, for a caller without a window (the batch mode); the window reads
// the outcome from StatusLine.
enum class ExportResult { kWritten, kNoInput, kNotWritten };

// Returns "" when the file was written, otherwise the reason it could not be.
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

// The StatusLine texts of an export: "<path> has been written" and
// "<path> could not be written: <reason>".
std::string WrittenText(std::string_view path);
std::string NotWrittenText(std::string_view path, std::string_view reason);

// Writes the file and puts the matching text into `status_line`.
ExportResult WriteExportFile(const std::string& path, std::string_view bytes,
                             std::string& status_line);

}  // namespace exports
