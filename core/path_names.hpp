#pragma once
// The parts of a path that the texts and the proposed names show: the file's own name and the
// folder it lies in, by the last "/" alone (the paths are the program's own, never resolved).
//   FileName("/data/2022-07-20_PELIKO-5.kss") => "2022-07-20_PELIKO-5.kss"
//   FolderOf("/data/a.kss") => "/data";   FolderOf("/a.kss") => "/";   FolderOf("a.kss") => ""

#include <string_view>

namespace core {

inline std::string_view FileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

inline std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

}  // namespace core
