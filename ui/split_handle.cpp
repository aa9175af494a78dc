#include "ui/split_handle.hpp"

#include <QMouseEvent>

namespace ui {

SplitHandle::SplitHandle(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::SplitVCursor);
  setToolTip(QStringLiteral("Drag to share the height between the tabs and the chart"));
}

void SplitHandle::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  last_y_ = static_cast<int>(event->globalPosition().y());
}

void SplitHandle::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const int y = static_cast<int>(event->globalPosition().y());
  if (y == last_y_) return;
  const int delta = y - last_y_;
  last_y_ = y;
  emit Dragged(delta);
}

void SplitHandle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  emit Released();
}

}  // namespace ui
