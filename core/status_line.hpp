#pragma once
// The status line's failures. A failure is shown in a colour of its own for as long as the line
// still says it; any later message, whoever writes it, is shown plainly again, so no success
// ever inherits the colour of the error before it.
//   ShowFailure(d, "x.csv could not be written: disk full")  => ShowsFailure(d) == true
//   d.status_line = "x.csv has been written"                  => ShowsFailure(d) == false

#include <string>

#include "core/display_model.hpp"

namespace core {

void ShowFailure(DisplayModel& display, std::string text);

// The line as it stands reports a failure (for code that wrote it as text already).
void MarkFailure(DisplayModel& display);

bool ShowsFailure(const DisplayModel& display);

}  // namespace core
