#include "ui/window_fonts.hpp"

namespace ui {

QFont SansFont(double point_size, bool bold) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(point_size);
  font.setBold(bold);
  return font;
}

QFont MonoFont(double point_size) {
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(point_size);
  return font;
}

}  // namespace ui
