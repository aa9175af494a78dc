#include "core/platform.hpp"

#include <sys/statvfs.h>

namespace core {

std::optional<std::uint64_t> Platform::FreeBytes(const std::string& folder) {
  return FolderFreeBytes(folder);
}

std::optional<std::uint64_t> FolderFreeBytes(const std::string& folder) {
  std::string path = folder.empty() ? std::string(".") : folder;
  for (;;) {
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) == 0) {
      return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
    }
    // A folder that is made on demand: ask its parent.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.size() <= 1) return std::nullopt;
    path.erase(slash == 0 ? 1 : slash);
  }
}

}  // namespace core
