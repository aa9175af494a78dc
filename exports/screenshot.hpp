#pragma once
// The ScreenshotButton click without the window: the controls hidden, one pass of the event
// loop so the window repaints without them, the client area saved as a bitmap named after the
// file that was read, the controls shown again, then the converter started without waiting.
// The window supplies what needs pixels; the converter's end sets the last status text.
//   CurrentPath "/data/pass.kss", ImagePath "/home/op/shots/"
//     StatusLine "/home/op/shots/pass.bmp saved"
//     then, when nconvert has finished: "/home/op/shots/pass.png converted and saved"

#include <functional>
#include <string>
#include <string_view>

#include "core/session.hpp"

namespace exports {

inline constexpr std::string_view kConverterMissingMessage = "nconvert.exe not found";
inline constexpr std::string_view kConverterMissingTitle = "Error";

// What the routine needs from the window.
struct ScreenshotWindow {
  // Applies the visibility of ChartStyleBox and ScreenshotButton that the model now holds.
  std::function<void()> show_control_visibility;
  // Copies the client area into CaptureSurface and saves that as a BMP file under `path`.
  // Returns "" when saved, otherwise the reason it was not.
  std::function<std::string(const std::string& path)> save_client_area;
  // Where the program lies; the converter is looked for there first.
  std::string program_folder;
};

std::string SavedText(std::string_view bitmap_path);
std::string ConvertedText(std::string_view png_path);
std::string NotConvertedText(std::string_view bitmap_path, std::string_view reason);

void TakeScreenshot(core::Session& session, const ScreenshotWindow& window);

}  // namespace exports
