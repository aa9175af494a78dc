#pragma once
// MessageAreaView: the status line (Text4) as the message area (core/status_line.hpp). While a
// failure or an alarm stands there it shows in the failure colour with a dismiss button at the
// line's right end, which Esc presses as well; its tooltip names the newest message behind it.
// With nothing standing the line looks as it always has.

#include <QColor>
#include <functional>

#include "core/display_model.hpp"

class QAction;
class QLineEdit;

namespace ui {

class MessageAreaView final {
 public:
  // `dismissed` runs after a dismissal (the window shows the model again).
  MessageAreaView(core::DisplayModel& display, QLineEdit* line, QColor plain, QColor failure,
                  std::function<void()> dismissed);

  // The line's text is shown already; its colour, button and tooltip follow the model.
  void Render();
  QAction* DismissAction() const { return dismiss_; }

 private:
  core::DisplayModel& display_;
  QLineEdit* line_;
  QColor plain_;
  QColor failure_;
  QAction* dismiss_;
};

}  // namespace ui
