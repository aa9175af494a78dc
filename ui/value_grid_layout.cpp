#include "ui/value_grid_layout.hpp"

#include <algorithm>

#include "ui/window_layout.hpp"

namespace ui {

namespace {

constexpr int kColumns = 3;
constexpr int kColumnPitch = 232;
constexpr int kRowPitch = 16;

// One channel's button, field and unit in a column `column_extra` pixels wider than the classic
// one, the column starting at `x`.
ValueCell Cell(int x, int y, int column_extra) {
  const int field_extra = column_extra * 3 / 4;
  const int button_extra = column_extra - field_extra;
  ValueCell cell;
  cell.button = QRect(8 + x, y, 121 + button_extra, 17);
  cell.field = QRect(136 + x + button_extra, y, 49 + field_extra, 19);
  cell.unit = QRect(192 + x + column_extra, y, 33, 17);
  return cell;
}

}  // namespace

ValueGridLayout LayOutValueGrid(int client_width) {
  const int extra = std::max(client_width, kMinClientWidth) - kMinClientWidth;
  const int column_extra = extra / kColumns;
  ValueGridLayout grid;
  grid.frame = QRect(8, 24, 705 + extra, 209);
  for (int n = 0; n < core::kChannelCount; ++n) {
    if (n == core::kMessageChannel) {
      grid.cells[n] = Cell(0, 24, column_extra);
      continue;
    }
    const int column = n % kColumns;
    grid.cells[n] =
        Cell((kColumnPitch + column_extra) * column, 24 + kRowPitch * (n / kColumns), column_extra);
  }
  return grid;
}

}  // namespace ui
