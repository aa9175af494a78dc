#include "sources/byte_file.hpp"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace sources {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool WriteAndClose(const std::string& path, std::string_view text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return written && flushed && closed;
}

}  // namespace

std::optional<std::string> ReadByteFile(const std::string& path) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  std::string bytes;
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (!error) bytes.reserve(static_cast<std::size_t>(size));
  char chunk[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
    bytes.append(chunk, n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(file.get()) != 0) return std::nullopt;
  return bytes;
}

std::string ReplacementTempPath(const std::string& path) { return path + ".rewrite-tmp"; }

bool ReplaceFileContents(const std::string& path, std::string_view text) {
  namespace fs = std::filesystem;
  const std::string temp = ReplacementTempPath(path);
  std::error_code error;
  const fs::perms old_perms = fs::status(path, error).permissions();
  if (error) return false;
  bool replaced = WriteAndClose(temp, text);
  if (replaced) {
    fs::permissions(temp, old_perms, error);
    fs::rename(temp, path, error);
    replaced = !error;
  }
  if (!replaced) {
    std::error_code ignored;
    if (fs::is_regular_file(temp, ignored)) fs::remove(temp, ignored);
  }
  return replaced;
}

}  // namespace sources
