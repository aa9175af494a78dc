#pragma once
// Writing an export file. The bytes go to a temporary file beside the target, which then
// replaces the target in one step, so a failed write leaves an older file of that name as it was
// and never leaves a half-written one. A large export is written in pieces (ExportFile), so its
// whole text never has to sit in memory at once.
//   WriteWholeFile("/data/pass.csv", text)    => "" (written)
//   WriteWholeFile("/missing/pass.csv", text) => "No such file or directory"

#include <string>
#include <string_view>

namespace exports {

// How an export command went, for a caller without a window (the batch mode); the window reads
// the outcome from StatusLine.
enum class ExportResult { kWritten, kNoInput, kNotWritten };

// An export file written piece by piece into a temporary file of its own beside `path`
// ("<path>.XXXXXX", created new, so no other file is ever truncated), which replaces `path` on
// Commit with the permissions a new file gets.
class ExportFile final {
 public:
  explicit ExportFile(std::string path);
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;
  // Removes the temporary file unless Commit put it in place.
  ~ExportFile();

  // Does nothing once a write has failed; Commit then tells why.
  void Write(std::string_view bytes);
  // "" when the target now holds every piece, otherwise the reason it was left as it was.
  std::string Commit();

 private:
  std::string path_;
  std::string temporary_;
  int fd_ = -1;
  std::string failure_;
};

// Returns "" when the file was written, otherwise the reason it could not be.
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

// The StatusLine texts of an export: "<path> has been written" and
// "<path> could not be written: <reason>".
std::string WrittenText(std::string_view path);
std::string NotWrittenText(std::string_view path, std::string_view reason);

// Puts the text for an export to `path` that failed for `reason` ("" when it was written) into
// `status_line`.
ExportResult ShowExportOutcome(const std::string& path, std::string_view reason,
                               std::string& status_line);

// Writes the file and puts the matching text into `status_line`.
ExportResult WriteExportFile(const std::string& path, std::string_view bytes,
                             std::string& status_line);

}  // namespace exports
