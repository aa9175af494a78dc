#include "ui/sources_dialog.hpp"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "sources/live_socket_state.hpp"

namespace ui {

namespace {

constexpr int kCountsIntervalMs = 1000;

// Opens the dialog on a click of the lamp it watches.
class LampClick final : public QObject {
 public:
  LampClick(live::LiveClient& client, QWidget& window)
      : QObject(&window), client_(client), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      if (dialog_ == nullptr) dialog_ = new SourcesDialog(client_, &window_);
      dialog_->Refresh();
      dialog_->show();
      dialog_->raise();
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  live::LiveClient& client_;
  QWidget& window_;
  SourcesDialog* dialog_ = nullptr;
};

}  // namespace

SourcesDialog::SourcesDialog(live::LiveClient& client, QWidget* parent)
    : QDialog(parent), client_(client) {
  setObjectName(QStringLiteral("SourcesDialog"));
  setWindowTitle(QStringLiteral("Sources"));
  rows_.setColumnCount(kColumns);
  rows_.setHeaderLabels({QStringLiteral("Source"), QStringLiteral("State"),
                         QStringLiteral("This pass"), QStringLiteral("Duplicates"),
                         QStringLiteral("Last failure")});
  rows_.setRootIsDecorated(false);
  rows_.header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  rows_.header()->setStretchLastSection(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(&rows_);
  resize(760, 160);
  connect(&client_, &live::LiveClient::SourceStateChanged, this, &SourcesDialog::Refresh);
  counts_timer_.setInterval(kCountsIntervalMs);
  connect(&counts_timer_, &QTimer::timeout, this, &SourcesDialog::Refresh);
  counts_timer_.start();
  Refresh();
}

void SourcesDialog::Refresh() {
  if (rows_.topLevelItemCount() != static_cast<int>(client_.SourceCount())) {
    rows_.clear();
    for (std::size_t i = 0; i < client_.SourceCount(); ++i) {
      new QTreeWidgetItem(&rows_);
    }
  }
  for (std::size_t i = 0; i < client_.SourceCount(); ++i) {
    const live::LiveClient::SourceStatus status = client_.Status(i);
    QTreeWidgetItem* row = rows_.topLevelItem(static_cast<int>(i));
    row->setHidden(!client_.Used(i));
    row->setText(kName, QString::fromStdString(status.name));
    row->setText(kState, QString::fromStdString(sources::SocketStateText(status.state)));
    row->setText(kPass, QString::fromStdString(status.pass));
    row->setText(kDuplicates, QString::number(status.duplicates));
    row->setText(kLastFailure, QString::fromStdString(status.last_failure));
    row->setToolTip(kLastFailure, row->text(kLastFailure));
  }
  FitColumns();
}

void SourcesDialog::FitColumns() {
  // Wide enough for every column whole, as far as the screen allows (a scroll bar beyond it).
  int wanted = 2 * rows_.frameWidth() + rows_.verticalScrollBar()->sizeHint().width();
  rows_.header()->resizeSections(QHeaderView::ResizeToContents);
  for (int c = 0; c < kColumns; ++c) wanted += rows_.header()->sectionSize(c);
  wanted += layout()->contentsMargins().left() + layout()->contentsMargins().right();
  const QScreen* screen = this->screen();
  const int room = screen != nullptr ? screen->availableGeometry().width() : wanted;
  if (wanted > width()) resize(std::min(wanted, room), height());
}

void AttachSourcesDialog(live::LiveClient& client, QWidget& window) {
  if (client.SourceCount() < 2) return;
  auto* lamp = window.findChild<QFrame*>(QStringLiteral("Shape10"));
  if (lamp == nullptr) return;
  lamp->setToolTip(lamp->toolTip() + QStringLiteral(": green while any source is connected; "
                                                    "click for every source's state"));
  lamp->setCursor(Qt::PointingHandCursor);
  lamp->installEventFilter(new LampClick(client, window));
}

}  // namespace ui
