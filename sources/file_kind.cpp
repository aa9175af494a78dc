#include "sources/file_kind.hpp"

#include <filesystem>
#include <fstream>

namespace sources {

namespace {

constexpr unsigned char kFend = 0xC0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "yyyy-MM-dd HH:mm:ss" in digits and separators, as every export line starts.
bool StartsWithTime(std::string_view line) {
  constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
  if (line.size() < kPattern.size()) return false;
  for (std::size_t i = 0; i < kPattern.size(); ++i) {
    if (kPattern[i] == 'd' ? !IsDigit(line[i]) : line[i] != kPattern[i]) return false;
  }
  return true;
}

// The line starting at `start`, without its end, and where the next one starts.
std::string_view LineAt(std::string_view text, std::size_t start, std::size_t* next) {
  const std::size_t end = text.find_first_of("\r\n", start);
  if (end == std::string_view::npos) {
    *next = text.size();
    return text.substr(start);
  }
  *next = text.find_first_not_of("\r\n", end);
  if (*next == std::string_view::npos) *next = text.size();
  return text.substr(start, end - start);
}

}  // namespace

std::optional<FileKind> KindOfContent(std::string_view first_bytes) {
  const std::string_view probe = first_bytes.substr(0, kKindProbeBytes);
  if (probe.empty()) return std::nullopt;
  if (static_cast<unsigned char>(probe.front()) == kFend) return FileKind::kKiss;
  // The first line, or the one after a header.
  std::size_t next = 0;
  if (StartsWithTime(LineAt(probe, 0, &next))) return FileKind::kSatnogs;
  if (next < probe.size() && StartsWithTime(LineAt(probe, next, &next))) {
    return FileKind::kSatnogs;
  }
  return std::nullopt;
}

std::optional<FileKind> KindOfFile(const std::string& path) {
  // A pipe's bytes can be read once only: they are left to the reader.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes(kKindProbeBytes, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return KindOfContent(bytes);
}

std::string WrongKindReason(FileKind found, std::string_view kiss_command,
                            std::string_view satnogs_command) {
  if (found == FileKind::kKiss) {
    return "a KISS capture, not a SatNOGS export: use " + std::string(kiss_command);
  }
  return "a SatNOGS export, not a KISS capture: use " + std::string(satnogs_command);
}

}  // namespace sources
