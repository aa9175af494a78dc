#pragma once
// FrameLogView: the "ASCII" tab's frame log, read straight from core::FrameLog. It lays out
// and paints only the lines in view, so a log of 100,000 lines of 540 characters scrolls as
// fast as a short one. Lines are never wrapped; both scroll bars are always there. Text can be
// selected with the mouse (or Ctrl+A) and copied with Ctrl+C or the context menu. New lines
// scroll into view while the view is at the end; once the operator scrolls up, it stays put.

#include <QAbstractScrollArea>
#include <cstdint>

#include "core/frame_log.hpp"

namespace ui {

class FrameLogView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit FrameLogView(QWidget* parent = nullptr);

  // Follows `log` from now on; the view never owns it.
  void SetLog(const core::FrameLog* log);
  // Takes in what changed in the log since the last call.
  void Refresh();

  QString SelectedText() const;
  void SelectAll();
  void CopySelection() const;
  int FirstVisibleLine() const;
  int VisibleLineCount() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
    friend bool operator==(const Position&, const Position&) = default;
    friend bool operator<(const Position& a, const Position& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    }
  };

  void UpdateScrollBars();
  Position PositionAt(QPoint point) const;
  bool HasSelection() const { return anchor_ != cursor_; }
  int CharWidth() const;
  int LineHeight() const;

  const core::FrameLog* log_ = nullptr;
  std::uint64_t seen_revision_ = 0;
  std::uint64_t seen_clears_ = 0;
  Position anchor_;
  Position cursor_;
  bool selecting_ = false;
};

}  // namespace ui
