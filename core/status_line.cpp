#include "core/status_line.hpp"

#include <utility>

namespace core {

void ShowFailure(DisplayModel& display, std::string text) {
  display.status_line = std::move(text);
  MarkFailure(display);
}

void MarkFailure(DisplayModel& display) { display.status_failure = display.status_line; }

bool ShowsFailure(const DisplayModel& display) {
  return !display.status_line.empty() && display.status_line == display.status_failure;
}

}  // namespace core
