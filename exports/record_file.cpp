#include "exports/record_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "core/status_line.hpp"

namespace exports {

int ExportedRecordCount(const core::Session& session) {
  return std::max(std::min(session.display.navigator.maximum, session.records.FilledSlots()), 0);
}

std::optional<std::string> RecordFilePath(const core::Session& session,
                                          const RecordFormat& format) {
  return ChooseExportPath(session.current_path, format.extension, session.display.file_list,
                          format.is_own);
}

RecordFileWriter::RecordFileWriter(const core::Session& session, RecordFormat format)
    : format_(std::move(format)), current_path_(session.current_path) {
  if (current_path_.empty()) return;
  path_ = RecordFilePath(session, format_);
  if (!path_) return;
  file_.emplace(*path_);
  piece_.reserve(kPieceBytes + 4096);
  piece_ = format_.head;
}

RecordFileWriter::RecordFileWriter(RecordFormat format, std::ostream& stream, std::string name)
    : format_(std::move(format)), current_path_(std::move(name)), stream_(&stream) {
  path_ = current_path_;
  piece_.reserve(kPieceBytes + 4096);
  piece_ = format_.head;
}

void RecordFileWriter::Add(const core::TelemetryRecord& record) {
  if (!file_ && stream_ == nullptr) return;
  format_.append_record(piece_, record);
  if (piece_.size() >= kPieceBytes) WritePiece();
}

void RecordFileWriter::WritePiece() {
  if (file_) {
    file_->Write(piece_);
  } else if (stream_ != nullptr && stream_failure_.empty()) {
    errno = 0;
    stream_->write(piece_.data(), static_cast<std::streamsize>(piece_.size()));
    if (!*stream_) stream_failure_ = errno != 0 ? std::strerror(errno) : "write error";
  }
  piece_.clear();
}

ExportResult RecordFileWriter::Commit(core::Session& session) {
  const ExportResult result = CommitFile(session.display.status_line);
  if (result != ExportResult::kWritten) core::MarkFailure(session.display);
  return result;
}

ExportResult RecordFileWriter::CommitFile(std::string& status_line) {
  if (current_path_.empty()) {
    status_line = kNoInputFileText;
    return ExportResult::kNoInput;
  }
  if (!path_) {
    const std::string first = CandidateExportPath(current_path_, format_.extension, 0);
    return ShowExportOutcome(first, NoFreeNameReason(first), status_line);
  }
  if (format_.append_tail) format_.append_tail(piece_);
  WritePiece();
  if (stream_ != nullptr) {
    errno = 0;
    if (stream_failure_.empty() && !stream_->flush()) {
      stream_failure_ = errno != 0 ? std::strerror(errno) : "write error";
    }
    return ShowExportOutcome(*path_, stream_failure_, status_line);
  }
  return ShowExportOutcome(*path_, file_->Commit(), status_line);
}

ExportResult WriteRecordFile(core::Session& session, const RecordFormat& format) {
  RecordFileWriter writer(session, format);
  const int count = ExportedRecordCount(session);
  for (int n = 1; n <= count; ++n) writer.Add(*session.records.Slot(n));
  return writer.Commit(session);
}

}  // namespace exports
