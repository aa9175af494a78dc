#include "exports/export_path.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace exports {
namespace {

constexpr int kMaxCandidates = 1000;
constexpr std::size_t kFirstLineLimit = 4096;

// Position of the "." that starts the file name's extension, or npos when there is none.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot >= name_start ? dot : std::string_view::npos;
}

bool SameLetters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&lower](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

Occupant WhatIsAt(const std::string& path, const OwnOutputTest& is_own) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    // A missing folder holds nothing to harm; writing there then fails with its own reason.
    return errno == ENOENT || errno == ENOTDIR ? Occupant::kNothing : Occupant::kOther;
  }
  if (!S_ISREG(status.st_mode)) return Occupant::kOther;
  const std::optional<std::string> line = FirstLineOf(path);
  return line && is_own(*line) ? Occupant::kOwnOutput : Occupant::kOther;
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  std::string out(path.substr(0, ExtensionDot(path)));
  out += '.';
  out += extension;
  return out;
}

std::string CandidateExportPath(std::string_view current_path, std::string_view extension, int n) {
  std::string out = ReplaceExtension(current_path, extension);
  if (n == 0) return out;
  // Inputs that differ only in their extension (pass.kss, pass.csv) share the plain name, so
  // the names after it keep the input's extension; "_decoded" stands in when it has none or
  // it is the export's own.
  const std::size_t dot = ExtensionDot(current_path);
  const std::string_view input_extension =
      dot == std::string_view::npos ? std::string_view() : current_path.substr(dot + 1);
  std::string suffix = input_extension.empty() || SameLetters(input_extension, extension)
                           ? std::string("_decoded")
                           : "_" + std::string(input_extension);
  if (n >= 2) suffix += "-" + std::to_string(n);
  out.insert(ExtensionDot(out), suffix);
  return out;
}

std::optional<std::string> ChooseExportPath(std::string_view current_path,
                                            std::string_view extension,
                                            const std::vector<std::string>& inputs,
                                            const OwnOutputTest& is_own) {
  for (int n = 0; n < kMaxCandidates; ++n) {
    std::string candidate = CandidateExportPath(current_path, extension, n);
    const Occupant occupant = WhatIsAt(candidate, is_own);
    if (occupant == Occupant::kNothing) return candidate;
    if (occupant == Occupant::kOwnOutput && !IsOneOf(candidate, inputs)) return candidate;
  }
  return std::nullopt;
}

bool IsOneOf(const std::string& path, const std::vector<std::string>& files) {
  return std::any_of(files.begin(), files.end(), [&path](const std::string& file) {
    if (file == path) return true;
    std::error_code error;
    return std::filesystem::equivalent(file, path, error) && !error;
  });
}

std::string PathInFolder(std::string_view input, std::string_view folder) {
  std::string_view name = input;
  if (input == "-") {
    name = "stdin";
  } else if (const std::size_t slash = input.rfind('/'); slash != std::string_view::npos) {
    name = input.substr(slash + 1);
  }
  std::string out(folder);
  if (!out.ends_with('/')) out += '/';
  out += name;
  return out;
}

bool IsSystemFolder(const std::string& folder) {
  std::error_code error;
  const std::filesystem::path real =
      std::filesystem::weakly_canonical(folder.empty() ? "." : folder, error);
  if (error || !real.is_absolute()) return false;
  auto top = real.begin();  // "/", then the folder under it
  if (++top == real.end()) return false;
  return *top == "dev" || *top == "proc" || *top == "sys";
}

std::string NoFreeNameReason(std::string_view first_candidate) {
  return "no free name: " + std::string(first_candidate) +
         " and the names after it hold files the decoder did not write";
}

std::optional<std::string> FirstLineOf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::string bytes(kFirstLineLimit, '\0');
  ssize_t n = -1;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
    n = ::read(fd, bytes.data(), bytes.size());
  ::close(fd);
  if (n < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(n));
  return bytes.substr(0, bytes.find_first_of("\r\n"));
}

}  // namespace exports
