#include "exports/screenshot.hpp"

#include "core/status_line.hpp"
#include "exports/file_output.hpp"
#include "exports/screenshot_naming.hpp"

namespace exports {
namespace {

void SetControlsVisible(core::Session& session, const ScreenshotWindow& window, bool visible) {
  session.display.chart_style_visible = visible;
  session.display.screenshot_visible = visible;
  if (window.show_control_visibility) window.show_control_visibility();
}

}  // namespace

std::string SavedText(std::string_view bitmap_path) { return std::string(bitmap_path) + " saved"; }

std::string ConvertedText(std::string_view png_path) {
  return std::string(png_path) + " converted and saved";
}

std::string NotConvertedText(std::string_view bitmap_path, std::string_view reason) {
  std::string text(bitmap_path);
  text += " could not be converted: ";
  text += reason;
  return text;
}

void TakeScreenshot(core::Session& session, const ScreenshotWindow& window) {
  SetControlsVisible(session, window, false);
  session.platform.YieldToEventLoop();

  SetDefaultScreenshotPath(session);
  const std::string bitmap = BitmapPath(session.image_path, session.current_path);
  const std::string reason = window.save_client_area(bitmap);
  if (!reason.empty()) {
    // Nothing to convert: starting the converter would only report a missing input.
    core::ShowFailure(session.display, NotWrittenText(bitmap, reason));
    SetControlsVisible(session, window, true);
    return;
  }
  session.display.status_line = SavedText(bitmap);
  SetControlsVisible(session, window, true);

  const std::string png = PngPath(bitmap);
  const bool started = session.platform.StartProgram(
      ConverterProgram(window.program_folder), ConverterArguments(bitmap),
      [&session, bitmap, png](bool succeeded, const std::string& why) {
        if (succeeded) {
          session.display.status_line = ConvertedText(png);
        } else {
          core::ShowFailure(session.display, NotConvertedText(bitmap, why));
        }
      });
  if (!started) {
    session.platform.ShowMessage(kConverterMissingMessage, kConverterMissingTitle,
                                 core::MessageIcon::kInformation);
  }
}

}  // namespace exports
