#pragma once
// The main window's size, position and split, remembered in the user's settings
// (~/.config/tlm-decoder/window.ini, not conf.ini) from one run to the next.

#include <QByteArray>
#include <optional>

namespace ui {

struct WindowPlacement {
  QByteArray geometry;  // QWidget::saveGeometry
  int tabs_height = 0;  // the split: the tabs' height
};

std::optional<WindowPlacement> LoadWindowPlacement();
void SaveWindowPlacement(const WindowPlacement& placement);

}  // namespace ui
