#include "sources/recent_entries.hpp"

#include <algorithm>

namespace sources {

namespace {

bool ReadFrom(const OpenOutcome& outcome, const std::string& named) {
  std::string folder = named;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string prefix = folder == "/" ? folder : folder + "/";
  return std::any_of(outcome.files.begin(), outcome.files.end(), [&](const FileOutcome& file) {
    return file.Read() && (file.path == named || file.path.starts_with(prefix));
  });
}

}  // namespace

std::vector<std::string> RecentEntries(const std::vector<std::string>& named,
                                       const OpenOutcome& outcome) {
  std::vector<std::string> entries;
  if (named.empty()) {
    for (const FileOutcome& file : outcome.files) {
      if (file.Read()) entries.push_back(file.path);
    }
    return entries;
  }
  for (const std::string& path : named) {
    if (ReadFrom(outcome, path)) entries.push_back(path);
  }
  return entries;
}

}  // namespace sources
