#include "ui/window_placement.hpp"

#include <QSettings>

namespace ui {

namespace {

QSettings PlacementSettings() {
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm-decoder"),
                   QStringLiteral("window"));
}

}  // namespace

std::optional<WindowPlacement> LoadWindowPlacement() {
  QSettings settings = PlacementSettings();
  if (!settings.contains(QStringLiteral("main/geometry"))) return std::nullopt;
  return WindowPlacement{settings.value(QStringLiteral("main/geometry")).toByteArray(),
                         settings.value(QStringLiteral("main/tabs_height")).toInt()};
}

void SaveWindowPlacement(const WindowPlacement& placement) {
  QSettings settings = PlacementSettings();
  settings.setValue(QStringLiteral("main/geometry"), placement.geometry);
  settings.setValue(QStringLiteral("main/tabs_height"), placement.tabs_height);
}

}  // namespace ui
