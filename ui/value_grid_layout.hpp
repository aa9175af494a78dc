#pragma once
// ValueGridLayout: where the Telemetry tab's value grid puts each channel's button, value field
// and unit label for a client area of a given width. At the classic width (737) every control
// sits at its classic place: three columns 232 pixels apart, a 121-pixel button, a 49-pixel
// field and a 33-pixel unit per channel, the message channel alone in the message frame. A wider
// window widens the grid frame with the tabs and shares the extra width between the columns:
// of each column's share the value field takes three quarters (code names such as
// "OBC TEMP H LIMIT ERROR" and ten-digit numbers need it), the button the rest.
//   width 737  => channel 1: button (240, 24, 121, 17), field (368, 24, 49, 19)
//   width 1037 => each column 100 wider; channel 1: button (340, 24, 146, 17), field (493, ...)

#include <QRect>
#include <array>

#include "core/field_table.hpp"

namespace ui {

struct ValueCell {
  QRect button, field, unit;  // in the grid frame (the message channel: in the message frame)
};

struct ValueGridLayout {
  QRect frame;  // the grid frame, in the Telemetry page
  std::array<ValueCell, core::kChannelCount> cells;
};

ValueGridLayout LayOutValueGrid(int client_width);

}  // namespace ui
