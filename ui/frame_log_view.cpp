#include "ui/frame_log_view.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace ui {

namespace {

QString LatinText(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

FrameLogView::FrameLogView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
}

void FrameLogView::SetLog(const core::FrameLog* log) {
  log_ = log;
  seen_revision_ = log != nullptr ? log->Revision() - 1 : 0;
  Refresh();
}

void FrameLogView::Refresh() {
  if (log_ == nullptr || log_->Revision() == seen_revision_) return;
  seen_revision_ = log_->Revision();
  // New lines scroll into view unless the operator scrolled up to read older ones.
  const bool at_end = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
  if (log_->ClearCount() != seen_clears_) {
    seen_clears_ = log_->ClearCount();
    anchor_ = cursor_ = {};
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
  }
  UpdateScrollBars();
  if (at_end) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

int FrameLogView::CharWidth() const {
  return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

int FrameLogView::LineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

int FrameLogView::VisibleLineCount() const { return viewport()->height() / LineHeight(); }

int FrameLogView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

void FrameLogView::UpdateScrollBars() {
  const int lines = log_ != nullptr ? static_cast<int>(log_->LineCount()) : 0;
  const int page = std::max(1, VisibleLineCount());
  verticalScrollBar()->setRange(0, std::max(0, lines - page));
  verticalScrollBar()->setPageStep(page);
  verticalScrollBar()->setSingleStep(1);
  const int longest = log_ != nullptr ? static_cast<int>(log_->LongestLine()) : 0;
  const int text_width = longest * CharWidth() + 2 * CharWidth();
  horizontalScrollBar()->setRange(0, std::max(0, text_width - viewport()->width()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  horizontalScrollBar()->setSingleStep(CharWidth());
}

void FrameLogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void FrameLogView::paintEvent(QPaintEvent*) {
  if (log_ == nullptr) return;
  QPainter painter(viewport());
  const int char_width = CharWidth();
  const int line_height = LineHeight();
  const int ascent = fontMetrics().ascent();
  const int x_offset = horizontalScrollBar()->value();
  const std::size_t first_column = static_cast<std::size_t>(x_offset / char_width);
  const int visible_columns = viewport()->width() / char_width + 2;
  const auto columns = static_cast<std::size_t>(visible_columns);
  const std::size_t first = static_cast<std::size_t>(FirstVisibleLine());
  const std::size_t count = log_->LineCount();
  const Position from = std::min(anchor_, cursor_);
  const Position to = std::max(anchor_, cursor_);
  const QColor selection = palette().color(QPalette::Highlight);
  const QColor selected_text = palette().color(QPalette::HighlightedText);
  const QColor text = palette().color(QPalette::Text);
  std::string line;  // made anew for each line shown: the log keeps most lines as references
  for (std::size_t i = first; i < count; ++i) {
    const int y = static_cast<int>(i - first) * line_height;
    if (y > viewport()->height()) break;
    line.clear();
    log_->AppendLine(i, line);
    // Only the columns in view are turned into text and drawn.
    const std::string_view shown = first_column < line.size()
                                       ? std::string_view(line).substr(first_column, columns)
                                       : std::string_view();
    const int x = static_cast<int>(first_column) * char_width - x_offset;
    if (HasSelection() && i >= from.line && i <= to.line) {
      const std::size_t start = i == from.line ? from.column : 0;
      const std::size_t end = i == to.line ? to.column : line.size() + 1;  // + the line end
      if (end > start) {
        const int left = static_cast<int>(start) * char_width - x_offset;
        const int right = static_cast<int>(end) * char_width - x_offset;
        painter.fillRect(QRect(left, y, right - left, line_height), selection);
      }
    }
    painter.setPen(text);
    painter.drawText(x, y + ascent, LatinText(shown));
    if (HasSelection() && i >= from.line && i <= to.line) {
      // Selected characters again, in the highlighted text colour, clipped to the selection.
      const std::size_t start = i == from.line ? from.column : 0;
      const std::size_t end = i == to.line ? std::min(to.column, line.size()) : line.size();
      if (end > start) {
        painter.save();
        painter.setClipRect(QRect(static_cast<int>(start) * char_width - x_offset, y,
                                  static_cast<int>(end - start) * char_width, line_height));
        painter.setPen(selected_text);
        painter.drawText(x, y + ascent, LatinText(shown));
        painter.restore();
      }
    }
  }
}

FrameLogView::Position FrameLogView::PositionAt(QPoint point) const {
  Position position;
  if (log_ == nullptr || log_->LineCount() == 0) return position;
  const int line = FirstVisibleLine() + std::max(0, point.y()) / LineHeight();
  position.line = std::min(static_cast<std::size_t>(line), log_->LineCount() - 1);
  const int x = std::max(0, point.x() + horizontalScrollBar()->value());
  const std::size_t column = static_cast<std::size_t>((x + CharWidth() / 2) / CharWidth());
  position.column = std::min(column, log_->Line(position.line).size());
  return position;
}

void FrameLogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  cursor_ = PositionAt(event->position().toPoint());
  if (!event->modifiers().testFlag(Qt::ShiftModifier)) anchor_ = cursor_;
  selecting_ = true;
  viewport()->update();
}

void FrameLogView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_) return;
  cursor_ = PositionAt(event->position().toPoint());
  viewport()->update();
}

void FrameLogView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) selecting_ = false;
}

void FrameLogView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else if (event->key() == Qt::Key_Home && event->modifiers().testFlag(Qt::ControlModifier)) {
    verticalScrollBar()->setValue(0);
  } else if (event->key() == Qt::Key_End && event->modifiers().testFlag(Qt::ControlModifier)) {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void FrameLogView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("Copy"), this, &FrameLogView::CopySelection);
  copy->setEnabled(HasSelection());
  menu.addAction(tr("Select All"), this, &FrameLogView::SelectAll);
  menu.exec(event->globalPos());
}

void FrameLogView::SelectAll() {
  if (log_ == nullptr || log_->LineCount() == 0) return;
  anchor_ = {};
  cursor_ = {log_->LineCount() - 1, log_->Line(log_->LineCount() - 1).size()};
  viewport()->update();
}

QString FrameLogView::SelectedText() const {
  if (log_ == nullptr || !HasSelection()) return {};
  const Position from = std::min(anchor_, cursor_);
  const Position to = std::max(anchor_, cursor_);
  std::string text;
  std::string line;
  for (std::size_t i = from.line; i <= to.line && i < log_->LineCount(); ++i) {
    line.clear();
    log_->AppendLine(i, line);
    const std::size_t start = std::min(i == from.line ? from.column : 0, line.size());
    const std::size_t end = i == to.line ? std::min(to.column, line.size()) : line.size();
    text.append(line, start, end - start);
    if (i != to.line) text.push_back('\n');
  }
  return LatinText(text);
}

void FrameLogView::CopySelection() const {
  if (HasSelection()) QApplication::clipboard()->setText(SelectedText());
}

}  // namespace ui
