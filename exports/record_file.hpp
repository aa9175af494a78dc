#pragma once
// The exports that write one line per stored record, the CSV table and JSON Lines, share which
// records they write, how the file is named beside CurrentPath and how it is written: in pieces
// into a temporary file that takes its place on Commit. A format gives only its text.
//   {"csv", IsCsvTableLine, "time;...;\r\n", row appender}, CurrentPath /data/pass.kss
//     => /data/pass.csv: the head, then one line per record 1 .. navigator's maximum

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/session.hpp"
#include "exports/export_path.hpp"
#include "exports/file_output.hpp"

namespace exports {

inline constexpr std::string_view kNoInputFileText = "no input file";

struct RecordFormat {
  std::string_view extension;  // without the "."
  OwnOutputTest is_own;        // tells an earlier file of this export by its first line
  std::string head;            // written before the first record; "" for none
  std::function<void(std::string& out, const core::TelemetryRecord& record)> append_record;
  // Written after the last record (rows a format holds back until the end); none by default.
  std::function<void(std::string& out)> append_tail;
};

// Records 1 to the navigator's maximum, leaving out slots that have never held a record.
int ExportedRecordCount(const core::Session& session);

// The output beside CurrentPath (see ChooseExportPath): a SatNOGS export that was read, or any
// other file the decoder did not write, is never replaced. nullopt when no name is free.
std::optional<std::string> RecordFilePath(const core::Session& session, const RecordFormat& format);

// One export file in the making. Its name is chosen when it starts, from CurrentPath; records
// are added one by one (the batch adds them as they are decoded, keeping none), and the file
// takes its place on Commit.
class RecordFileWriter final {
 public:
  RecordFileWriter(const core::Session& session, RecordFormat format);
  // The same bytes to `stream` (standard output in a pipe) as they are made; `name` stands for
  // it in StatusLine. What was written stays written, so the caller starts it only when the run
  // can go through.
  RecordFileWriter(RecordFormat format, std::ostream& stream, std::string name);

  void Add(const core::TelemetryRecord& record);

  // The menu command's outcome and StatusLine, which names the file written or tells why not:
  // "no input file" when nothing had been read as the writer started.
  ExportResult Commit(core::Session& session);

 private:
  ExportResult CommitFile(std::string& status_line);
  static constexpr std::size_t kPieceBytes = std::size_t{256} * 1024;

  void WritePiece();

  RecordFormat format_;
  std::string current_path_;
  std::optional<std::string> path_;
  std::optional<ExportFile> file_;
  std::ostream* stream_ = nullptr;
  std::string stream_failure_;  // why the stream stopped taking bytes, "" while it takes them
  std::string piece_;
};

// The whole menu command: every exported record through one writer.
ExportResult WriteRecordFile(core::Session& session, const RecordFormat& format);

}  // namespace exports
