#include "ui/menu_mnemonics.hpp"

#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>

namespace ui {

namespace {

class MnemonicsOnFocus final : public QProxyStyle {
 public:
  explicit MnemonicsOnFocus(const QString& base) : QProxyStyle(base) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_UnderlineShortcut && widget != nullptr) return widget->hasFocus() ? 1 : 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

}  // namespace

void UnderlineMnemonicsOnlyWhenAsked(QMenuBar* bar) {
  auto* style = new MnemonicsOnFocus(QApplication::style()->name());
  style->setParent(bar);
  bar->setStyle(style);
}

}  // namespace ui
