#include "ui/open_progress_view.hpp"

#include <QLineEdit>
#include <QPushButton>

#include "core/open_progress.hpp"
#include "core/session.hpp"

namespace ui {

OpenProgressView::OpenProgressView(core::Session& session, QLineEdit* status_line)
    : session_(session),
      status_line_(status_line),
      cancel_(new QPushButton(QStringLiteral("Cancel"), status_line->parentWidget())) {
  cancel_->setObjectName(QStringLiteral("CancelOpen"));
  cancel_->setToolTip(QStringLiteral("Stop reading; the records read so far are kept"));
  cancel_->hide();
  QObject::connect(cancel_, &QPushButton::clicked, cancel_, [this] {
    session_.display.open_progress.cancel_requested = true;
    cancel_->setEnabled(false);
  });
}

void OpenProgressView::Render() {
  const core::DisplayModel& d = session_.display;
  if (!d.batch_running) {
    if (cancel_->isVisible()) cancel_->hide();
    return;
  }
  const std::string progress = core::OpenProgressText(d.open_progress, session_.RecordCount());
  status_line_->setText(status_line_->text() + QStringLiteral("   (") +
                        QString::fromStdString(progress) + QStringLiteral(")"));
  status_line_->setCursorPosition(0);
  // Over the right end of the status line, as high as it is.
  const QRect line = status_line_->geometry();
  const int width = cancel_->sizeHint().width();
  cancel_->setGeometry(line.right() + 1 - width, line.top(), width, line.height());
  cancel_->setEnabled(!d.open_progress.cancel_requested);
  if (!cancel_->isVisible()) {
    cancel_->show();
    cancel_->raise();
  }
}

}  // namespace ui
