#include "core/status_line.hpp"

#include <utility>

namespace core {

void ShowFailure(DisplayModel& display, std::string text) {
  // The message it covers is shown again when it is dismissed.
  if (display.status_line != display.status_failure) display.status_behind = display.status_line;
  display.status_line = std::move(text);
  display.status_failure = display.status_line;
}

// The message before the line was written is gone: nothing shows behind this failure.
void MarkFailure(DisplayModel& display) {
  display.status_failure = display.status_line;
  display.status_behind.clear();
}

bool ShowsFailure(const DisplayModel& display) { return !display.status_failure.empty(); }

const std::string& MessageShown(const DisplayModel& display) {
  return ShowsFailure(display) ? display.status_failure : display.status_line;
}

void ShowAlarm(DisplayModel& display, const Alarm& alarm, const RegionalDateFormat& format) {
  const bool worse = alarm.kind == AlarmKind::kStale ||
                     (alarm.kind == AlarmKind::kLevel && alarm.change.to != Level::kNormal);
  if (worse) {
    ShowFailure(display, AlarmLine(alarm, format));
  } else {
    display.status_line = AlarmLine(alarm, format);
  }
}

void DismissFailure(DisplayModel& display) {
  if (display.status_line == display.status_failure) display.status_line = display.status_behind;
  display.status_failure.clear();
  display.status_behind.clear();
}

}  // namespace core
