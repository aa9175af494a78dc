#include "ui/classic_palette.hpp"

#include <QMenu>
#include <QWidget>

namespace ui {

QPalette ClassicPalette() {
  const QColor form(240, 240, 240);
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  const QColor disabled_text(120, 120, 120);
  QPalette palette(black, form, white, QColor(160, 160, 160), QColor(160, 160, 160), black, white,
                   white, form);
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Highlight, QColor(0, 120, 215));
    palette.setColor(group, QPalette::HighlightedText, white);
    palette.setColor(group, QPalette::Link, QColor(0, 0, 255));
    palette.setColor(group, QPalette::LinkVisited, QColor(128, 0, 128));
    palette.setColor(group, QPalette::AlternateBase, QColor(245, 245, 245));
    palette.setColor(group, QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(group, QPalette::ToolTipText, black);
    palette.setColor(group, QPalette::PlaceholderText, disabled_text);
    palette.setColor(group, QPalette::Button, form);
    palette.setColor(group, QPalette::Window, form);
    palette.setColor(group, QPalette::Base, white);
    palette.setColor(group, QPalette::Light, white);
    palette.setColor(group, QPalette::Midlight, QColor(227, 227, 227));
    palette.setColor(group, QPalette::Mid, QColor(160, 160, 160));
    palette.setColor(group, QPalette::Dark, QColor(160, 160, 160));
    palette.setColor(group, QPalette::Shadow, QColor(105, 105, 105));
  }
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Active, role, black);
    palette.setColor(QPalette::Inactive, role, black);
    palette.setColor(QPalette::Disabled, role, disabled_text);
  }
  return palette;
}

void UseClassicPalette(QWidget* window) {
  // Windows (menus, dialogs) take their parent's palette only when asked to.
  window->setAttribute(Qt::WA_WindowPropagation);
  window->setPalette(ClassicPalette());
  for (QMenu* menu : window->findChildren<QMenu*>()) {
    menu->setAttribute(Qt::WA_WindowPropagation);
    menu->setPalette(ClassicPalette());
  }
}

}  // namespace ui
