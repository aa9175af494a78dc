#include "settings/satnogs_token.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sources/byte_file.hpp"

namespace settings {

namespace {

// A token file is a line or two; anything larger is not one.
constexpr std::uint64_t kTokenFileLimit = 4096;

std::string Failure(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string SatnogsTokenPath(const Environment& env) {
  if (env.config_home.empty()) return {};
  return env.config_home + "/" + kAppFolderName + "/" + kSatnogsTokenFileName;
}

std::string CleanSatnogsToken(std::string_view text, std::string& error) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const std::string_view token = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  // The token goes into a request header: a line end inside would end the header.
  for (const char c : token) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      error = "the token holds a blank or a control character";
      return {};
    }
  }
  return std::string(token);
}

SatnogsToken ReadSatnogsToken(const std::string& path) {
  SatnogsToken result;
  const sources::FileBytes file = sources::ReadByteFile(path, kTokenFileLimit);
  if (!file.Read()) {
    result.error = file.error;
    result.missing = file.missing;
    return result;
  }
  result.token = CleanSatnogsToken(file.bytes, result.error);
  if (result.token.empty() && result.error.empty()) result.error = "the file holds no token";
  return result;
}

std::string WriteSatnogsToken(const std::string& path, std::string_view token) {
  std::string error;
  const std::string clean = CleanSatnogsToken(token, error);
  if (!error.empty()) return error;
  if (clean.empty()) return "no token to keep";
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code failed;
  if (!std::filesystem::exists(folder, failed)) {
    std::filesystem::create_directories(folder, failed);
    if (failed) return "cannot create " + folder.string() + ": " + failed.message();
    ::chmod(folder.c_str(), 0700);
  }
  const std::string temporary = path + ".new";
  // Created 0600 from the start: the token is never readable by others, not even for a moment.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return Failure("cannot write", temporary);
  const std::string text = clean + "\n";
  const bool written = ::fchmod(fd, 0600) == 0 &&
                       ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  const std::string failure = written ? std::string() : Failure("cannot write", temporary);
  ::close(fd);
  if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) == 0) return {};
  const std::string reason = failure.empty() ? Failure("cannot replace", path) : failure;
  ::unlink(temporary.c_str());
  return reason;
}

}  // namespace settings
