#pragma once
// A frame of the classic kind: an etched rectangle whose optional caption sits in its top
// edge. Children are placed from the frame's own top left corner, caption included, so a
// layout measured from the frame's outer corner fits as it is.

#include <QColor>
#include <QString>
#include <QWidget>

namespace ui {

class ClassicFrame final : public QWidget {
  Q_OBJECT

 public:
  explicit ClassicFrame(const QString& caption = {}, QWidget* parent = nullptr);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // The caption's colour; an invalid colour is the palette's text colour.
  void SetCaptionColour(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  QColor caption_colour_;
};

}  // namespace ui
