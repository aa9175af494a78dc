#include "ui/classic_frame.hpp"

#include <QPainter>

namespace ui {

namespace {

constexpr int kCaptionLeft = 8;
constexpr int kCaptionPadding = 2;

}  // namespace

ClassicFrame::ClassicFrame(const QString& caption, QWidget* parent)
    : QWidget(parent), caption_(caption) {}

void ClassicFrame::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  update();
}

void ClassicFrame::SetCaptionColour(const QColor& colour) {
  if (colour == caption_colour_) return;
  caption_colour_ = colour;
  update();
}

void ClassicFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QFontMetrics metrics = fontMetrics();
  // The edge runs through the middle of the caption line, caption or not.
  const int top = metrics.height() / 2;
  const QRect edge(0, top, width() - 2, height() - top - 2);
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(edge);
  painter.setPen(palette().color(QPalette::Light));
  painter.drawRect(edge.translated(1, 1));
  if (caption_.isEmpty()) return;
  const QRect caption(kCaptionLeft, 0, metrics.horizontalAdvance(caption_) + 2 * kCaptionPadding,
                      metrics.height());
  painter.fillRect(caption, palette().color(QPalette::Window));
  painter.setPen(caption_colour_.isValid() ? caption_colour_
                                           : palette().color(QPalette::WindowText));
  painter.drawText(caption, Qt::AlignCenter, caption_);
}

}  // namespace ui
