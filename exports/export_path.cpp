#include "exports/export_path.hpp"

namespace exports {
namespace {

// Position of the "." that starts the file name's extension, or npos when there is none.
std::size_t ExtensionDot(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && dot >= name_start ? dot : std::string_view::npos;
}

}  // namespace

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  std::string out(path.substr(0, ExtensionDot(path)));
  out += '.';
  out += extension;
  return out;
}

std::string ExportPath(std::string_view current_path, std::string_view extension,
                       bool current_path_was_read) {
  std::string out = ReplaceExtension(current_path, extension);
  if (current_path_was_read && out == current_path) out.insert(ExtensionDot(out), "_decoded");
  return out;
}

}  // namespace exports
