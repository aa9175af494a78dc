#include "ui/artwork.hpp"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace ui {

namespace {

// A face of the cube or a panel: a parallelogram from an origin and two edge vectors, covered
// with a grid of solar cells.
void DrawCellFace(QPainter& p, QPointF origin, QPointF across, QPointF down, int columns, int rows,
                  const QColor& frame, const QColor& cell) {
  const QPolygonF face{origin, origin + across, origin + across + down, origin + down};
  p.setPen(QPen(frame.darker(140), 1.0));
  p.setBrush(frame);
  p.drawPolygon(face);
  const double margin = 0.08;
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      const double u0 = (c + margin) / columns, u1 = (c + 1 - margin) / columns;
      const double v0 = (r + margin) / rows, v1 = (r + 1 - margin) / rows;
      const QPolygonF quad{origin + across * u0 + down * v0, origin + across * u1 + down * v0,
                           origin + across * u1 + down * v1, origin + across * u0 + down * v1};
      QLinearGradient shine(quad[0], quad[2]);
      shine.setColorAt(0, cell.lighter(130));
      shine.setColorAt(1, cell.darker(120));
      p.setPen(Qt::NoPen);
      p.setBrush(shine);
      p.drawPolygon(quad);
    }
  }
}

void DrawScene(QPainter& p, int w, int h) {
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(0, 0, w, h, QColor(12, 14, 24));

  QRandomGenerator stars(20220720);  // the same sky every time
  for (int i = 0; i < w * h / 400; ++i) {
    const int grey = 120 + static_cast<int>(stars.bounded(135));
    p.setPen(QColor(grey, grey, grey));
    p.drawPoint(QPointF(stars.bounded(w), stars.bounded(h)));
  }

  // The Earth's limb along the bottom, with a thin bright atmosphere.
  const QPointF earth_centre(w * 0.35, h * 2.6);
  const double earth_radius = h * 2.05;
  QRadialGradient atmosphere(earth_centre, earth_radius + h * 0.06);
  atmosphere.setColorAt(0.95, QColor(140, 190, 255));
  atmosphere.setColorAt(1.0, QColor(140, 190, 255, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(atmosphere);
  p.drawEllipse(earth_centre, earth_radius + h * 0.06, earth_radius + h * 0.06);
  QRadialGradient ground(earth_centre, earth_radius);
  ground.setColorAt(0.9, QColor(20, 50, 110));
  ground.setColorAt(1.0, QColor(90, 140, 200));
  p.setBrush(ground);
  p.drawEllipse(earth_centre, earth_radius, earth_radius);

  // The cube, seen from above and to the left, with two deployed panels.
  const double s = h * 0.26;
  const QPointF front(w * 0.36, h * 0.32);
  const QPointF right(s, s * 0.18), down(0, s), back(s * 0.42, -s * 0.30);
  const QColor body(70, 70, 80), cell(40, 60, 120), panel(150, 150, 160);

  DrawCellFace(p, front - right * 1.9 + right * 0.05, right * 1.8, down, 4, 2, panel, cell);
  DrawCellFace(p, front + back, right, -back, 2, 1, body.lighter(170), cell.lighter(120));
  DrawCellFace(p, front, right, down, 2, 2, body, cell);
  DrawCellFace(p, front + right, back, down, 1, 2, body.darker(130), cell.darker(130));
  DrawCellFace(p, front + right + back * 0.95, right * 1.8, down * 0.95, 4, 2, panel.darker(115),
               cell.darker(115));

  // Tape-measure antennas from the lower corners.
  p.setPen(QPen(QColor(220, 220, 220), 1.2));
  p.drawLine(front + down, front + down + QPointF(-s * 0.9, s * 0.55));
  p.drawLine(front + right + down, front + right + down + QPointF(s * 0.4, s * 0.75));
  p.drawLine(front + back, front + back + QPointF(-s * 0.7, -s * 0.45));
}

}  // namespace

QPixmap CubesatPicture(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  DrawScene(painter, width, height);
  painter.end();
  return QPixmap::fromImage(image.convertToFormat(QImage::Format_Grayscale8));
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double u = size / 16.0;
    // Body with two panels, and a radio wave leaving it.
    p.setPen(QPen(QColor(30, 30, 40), u * 0.6));
    p.setBrush(QColor(60, 90, 160));
    p.drawRect(QRectF(1 * u, 6 * u, 4 * u, 4 * u));
    p.drawRect(QRectF(11 * u, 6 * u, 4 * u, 4 * u));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(5.5 * u, 5 * u, 5 * u, 6 * u));
    p.setPen(QPen(QColor(220, 60, 40), u));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6 * u, 0.5 * u, 4 * u, 4 * u), 30 * 16, 120 * 16);
    p.drawArc(QRectF(4.5 * u, -1 * u, 7 * u, 7 * u), 40 * 16, 100 * 16);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace ui
