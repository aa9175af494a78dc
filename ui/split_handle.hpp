#pragma once
// SplitHandle: the thin bar between the tabs and the chart. Dragging it up or down gives the
// chart or the tabs (the frame log) more height; the window does the layout (window_layout.hpp).

#include <QWidget>

namespace ui {

class SplitHandle final : public QWidget {
  Q_OBJECT

 public:
  explicit SplitHandle(QWidget* parent = nullptr);

 signals:
  // The pointer moved `delta` pixels down (negative: up) since the last report of this drag.
  void Dragged(int delta);
  void Released();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int last_y_ = 0;
  bool dragging_ = false;
};

}  // namespace ui
