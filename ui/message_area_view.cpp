#include "ui/message_area_view.hpp"

#include <QAction>
#include <QLineEdit>
#include <QStyle>

#include "core/status_line.hpp"

namespace ui {

MessageAreaView::MessageAreaView(core::DisplayModel& display, QLineEdit* line, QColor plain,
                                 QColor failure, std::function<void()> dismissed)
    : display_(display),
      line_(line),
      plain_(plain),
      failure_(failure),
      dismiss_(new QAction(line->style()->standardIcon(QStyle::SP_LineEditClearButton),
                           QStringLiteral("Dismiss this message (Esc)"), line)) {
  dismiss_->setObjectName(QStringLiteral("DismissMessage"));
  dismiss_->setToolTip(
      QStringLiteral("Dismiss this message (Esc): the newest ordinary message "
                     "shows again"));
  dismiss_->setShortcut(Qt::Key_Escape);
  dismiss_->setShortcutContext(Qt::WindowShortcut);
  line_->addAction(dismiss_, QLineEdit::TrailingPosition);
  // Hidden once it is in the line: the line shows its button as the action is when added.
  dismiss_->setVisible(false);
  dismiss_->setEnabled(false);
  QObject::connect(dismiss_, &QAction::triggered, line_, [this, dismissed = std::move(dismissed)] {
    core::DismissFailure(display_);
    dismissed();
  });
}

void MessageAreaView::Render() {
  const bool standing = core::ShowsFailure(display_);
  QPalette colours = line_->palette();
  const QColor text = standing ? failure_ : plain_;
  if (colours.color(QPalette::Text) != text) {
    colours.setColor(QPalette::Text, text);
    line_->setPalette(colours);
  }
  if (dismiss_->isVisible() != standing) {
    dismiss_->setVisible(standing);
    dismiss_->setEnabled(standing);
  }
  if (!standing) return;
  QString tooltip = line_->text() + QStringLiteral(
                                        "\n\nStands until a newer failure or alarm, or "
                                        "until dismissed (Esc, or the button at the "
                                        "right end).");
  if (display_.status_line != display_.status_failure && !display_.status_line.empty()) {
    tooltip += QStringLiteral("\nNewest message: ") + QString::fromStdString(display_.status_line);
  }
  if (line_->toolTip() != tooltip) line_->setToolTip(tooltip);
}

}  // namespace ui
