#include "exports/file_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace exports {
namespace {

std::string ErrnoReason(int error) { return error != 0 ? std::strerror(error) : "write error"; }

}  // namespace

ExportFile::ExportFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".XXXXXX") {
  errno = 0;
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    failure_ = ErrnoReason(errno);
    return;
  }
  // mkostemp creates the file for its owner alone; an export gets what any new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

ExportFile::~ExportFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
}

void ExportFile::Write(std::string_view bytes) {
  if (fd_ < 0 || !failure_.empty()) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = ErrnoReason(n < 0 ? errno : 0);
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string ExportFile::Commit() {
  if (fd_ < 0) return failure_;
  errno = 0;
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (failure_.empty() && !closed) failure_ = ErrnoReason(errno);
  if (failure_.empty()) {
    std::error_code error;
    std::filesystem::rename(temporary_, path_, error);
    if (!error) return {};
    failure_ = error.message();
  }
  ::unlink(temporary_.c_str());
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
