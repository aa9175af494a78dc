#pragma once
// The fonts of the windows. The layout was drawn for Windows fonts that Linux does not have, so
// metric-compatible or close Debian fonts stand in, at the same point sizes:
//   MS Sans Serif, Arial => Liberation Sans (fonts-liberation; Arial's metrics)
//   Consolas             => DejaVu Sans Mono (fonts-dejavu-core; a clear programmer's mono)

#include <QFont>

namespace ui {

QFont SansFont(double point_size, bool bold = false);  // Liberation Sans
QFont MonoFont(double point_size);                     // DejaVu Sans Mono

inline constexpr double kDefaultPointSize = 8.25;  // every control without a named font
inline constexpr double kChartFramePointSize = 9.75;
inline constexpr double kInfoTitlePointSize = 13.5;

}  // namespace ui
