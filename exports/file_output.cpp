#include "exports/file_output.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace exports {
namespace {

std::string ErrnoReason(int error) { return error != 0 ? std::strerror(error) : "write error"; }

}  // namespace

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".part";
  errno = 0;
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return ErrnoReason(errno);
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int write_error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    const std::string reason = ErrnoReason(written ? errno : write_error);
    std::remove(temporary.c_str());
    return reason;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::remove(temporary.c_str());
    return error.message();
  }
  return {};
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

ExportResult WriteExportFile(const std::string& path, std::string_view bytes,
                             std::string& status_line) {
  const std::string reason = WriteWholeFile(path, bytes);
  if (!reason.empty()) {
    status_line = NotWrittenText(path, reason);
    return ExportResult::kNotWritten;
  }
  status_line = WrittenText(path);
  return ExportResult::kWritten;
}

}  // namespace exports
