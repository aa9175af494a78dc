#include "exports/file_output.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace exports {
namespace {

std::string ErrnoReason(int error) { return error != 0 ? std::strerror(error) : "write error"; }

}  // namespace

ExportFile::ExportFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".part") {
  errno = 0;
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (file_ == nullptr) failure_ = ErrnoReason(errno);
}

ExportFile::~ExportFile() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  std::remove(temporary_.c_str());
}

void ExportFile::Write(std::string_view bytes) {
  if (file_ == nullptr || !failure_.empty() || bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failure_ = ErrnoReason(errno);
  }
}

std::string ExportFile::Commit() {
  if (file_ == nullptr) return failure_;
  errno = 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failure_.empty() && !closed) failure_ = ErrnoReason(errno);
  if (failure_.empty()) {
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    if (!error) return {};
    failure_ = error.message();
  }
  std::remove(temporary_.c_str());
  return failure_;
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
  ExportFile file(path);
  file.Write(bytes);
  return file.Commit();
}

std::string WrittenText(std::string_view path) {
  std::string text(path);
  text += " has been written";
  return text;
}

std::string NotWrittenText(std::string_view path, std::string_view reason) {
  std::string text(path);
  text += " could not be written: ";
  text += reason;
  return text;
}

ExportResult ShowExportOutcome(const std::string& path, std::string_view reason,
                               std::string& status_line) {
  if (!reason.empty()) {
    status_line = NotWrittenText(path, reason);
    return ExportResult::kNotWritten;
  }
  status_line = WrittenText(path);
  return ExportResult::kWritten;
}

ExportResult WriteExportFile(const std::string& path, std::string_view bytes,
                             std::string& status_line) {
  return ShowExportOutcome(path, WriteWholeFile(path, bytes), status_line);
}

}  // namespace exports
