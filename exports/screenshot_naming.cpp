#include "exports/screenshot_naming.hpp"

#include <filesystem>
#include <system_error>

#include "core/path_names.hpp"

namespace exports {
namespace {

constexpr std::string_view kBitmapExtension = ".bmp";
constexpr std::string_view kPngExtension = ".png";

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

void SetDefaultScreenshotPath(core::Session& session) {
  if (session.current_path.empty()) {
    session.current_path = session.display.satellite_name + std::string(kDefaultScreenshotSuffix);
  }
}

std::string ScreenshotFileName(std::string_view current_path) {
  std::string name(core::FileName(current_path));
  ReplaceAll(name, "csv", "bmp");
  ReplaceAll(name, "kss", "bmp");
  if (!name.ends_with(kBitmapExtension)) name += kBitmapExtension;
  return name;
}

std::string BitmapPath(std::string_view image_path, std::string_view current_path) {
  std::string path(image_path);
  path += ScreenshotFileName(current_path);
  return path;
}

std::string PngPath(std::string_view bitmap_path) {
  std::string path(bitmap_path);
  if (path.ends_with(kBitmapExtension)) path.resize(path.size() - kBitmapExtension.size());
  path += kPngExtension;
  return path;
}

std::vector<std::string> ConverterArguments(const std::string& bitmap_path) {
  return {"-out", "png", "-colors", "256", "-quiet", "-D", bitmap_path};
}

std::string ConverterProgram(std::string_view program_folder) {
  if (!program_folder.empty()) {
    // Not normalised: "bin/.." must go where the file system takes it when bin is a link.
    const std::filesystem::path folder(program_folder);
    for (const std::filesystem::path& candidate :
         {folder / kConverterProgram, folder / kInstalledConverterFolder / kConverterProgram}) {
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
  }
  return std::string(kConverterProgram);
}

}  // namespace exports
