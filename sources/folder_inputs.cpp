#include "sources/folder_inputs.hpp"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace sources {

namespace {

bool EndsWithNoCase(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  name.remove_prefix(name.size() - tail.size());
  return std::equal(name.begin(), name.end(), tail.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

bool Wanted(std::string_view name, std::optional<FileKind> kind) {
  const bool capture = EndsWithNoCase(name, ".kss");
  const bool export_file = EndsWithNoCase(name, ".csv");
  if (!kind) return capture || export_file;
  return *kind == FileKind::kKiss ? capture : export_file;
}

// The folder's files of `kind` in name order; "" or why the folder cannot be listed.
std::string ListFolder(const std::string& folder, std::optional<FileKind> kind,
                       std::vector<std::string>& files) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return error.message();
  std::vector<std::string> found;
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    if (error) return error.message();
    const std::filesystem::directory_entry& entry = *entries;
    std::error_code kind_error;
    // A link to a folder is a folder; a broken link is kept, for its reader to say why.
    if (entry.is_directory(kind_error)) continue;
    if (!Wanted(entry.path().filename().native(), kind)) continue;
    found.push_back(entry.path().native());
  }
  if (error) return error.message();
  std::sort(found.begin(), found.end());
  files.insert(files.end(), found.begin(), found.end());
  return {};
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

std::string EmptyFolderReason(std::optional<FileKind> kind) {
  if (!kind) return "no *.kss or *.csv file in this folder";
  return *kind == FileKind::kKiss ? "no *.kss file in this folder" : "no *.csv file in this folder";
}

FolderInputs ExpandFolders(const std::vector<std::string>& paths, std::optional<FileKind> kind) {
  FolderInputs inputs;
  for (const std::string& path : paths) {
    if (!IsFolder(path)) {
      inputs.files.push_back(path);
      continue;
    }
    const std::size_t before = inputs.files.size();
    std::string why = ListFolder(path, kind, inputs.files);
    if (why.empty() && inputs.files.size() == before) why = EmptyFolderReason(kind);
    if (!why.empty()) inputs.unreadable.push_back(FileOutcome{.path = path, .error = why});
  }
  return inputs;
}

}  // namespace sources
