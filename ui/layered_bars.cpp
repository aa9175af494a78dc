#include "ui/layered_bars.hpp"

#include <QImage>
#include <QPaintEngine>
#include <QTransform>

namespace ui {

LayeredBars::LayeredBars(QCPAxis* key_axis, QCPAxis* value_axis) : QCPBars(key_axis, value_axis) {}

void LayeredBars::draw(QCPPainter* painter) {
  const QColor fill = mBrush.color();
  const QTransform world = painter->worldTransform();
  // A layer needs a translucent solid fill with sharp edges, no outline, a plain (scaled, moved)
  // transform and a pixel device: SVG and PDF exports keep their bars as shapes.
  const QPaintEngine* engine = painter->paintEngine();
  drew_layer_ = engine != nullptr && engine->type() == QPaintEngine::Raster &&
                !painter->modes().testFlag(QCPPainter::pmVectorized) && fill.alpha() < 255 &&
                fill.alpha() > 0 && mBrush.style() == Qt::SolidPattern && !antialiasedFill() &&
                mPen.style() == Qt::NoPen && world.type() <= QTransform::TxScale;
  if (!drew_layer_) {
    QCPBars::draw(painter);
    return;
  }
  const QRect area = world.mapRect(QRectF(clipRect())).toAlignedRect();
  if (area.isEmpty()) return;
  // As many pixels as the device has under the area, so a high-density screen or a scaled
  // export gets a sharp layer.
  const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
  QImage layer((QSizeF(area.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(scale);
  layer.fill(Qt::transparent);
  {
    QCPPainter layer_painter(&layer);
    layer_painter.setRenderHints(painter->renderHints());
    layer_painter.setModes(painter->modes());
    layer_painter.setWorldTransform(world * QTransform::fromTranslate(-area.left(), -area.top()));
    const QBrush translucent = mBrush;
    QColor opaque = fill;
    opaque.setAlpha(255);
    mBrush.setColor(opaque);
    QCPBars::draw(&layer_painter);
    mBrush = translucent;
  }
  painter->save();
  painter->setWorldTransform(QTransform());
  painter->setOpacity(painter->opacity() * fill.alphaF());
  painter->drawImage(area.topLeft(), layer);
  painter->restore();
}

}  // namespace ui
