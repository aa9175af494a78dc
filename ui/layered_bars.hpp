#pragma once
// LayeredBars: bars with a translucent fill, drawn as one translucent layer. Each bar is filled
// opaque into an image of the plot area, which is then laid over the chart once with the fill's
// alpha. Where bars of one series never overlap (the chart draws them so) that is the same
// picture as translucent bars drawn one by one, but much cheaper: the raster engine hands every
// tall translucent fill to its thread pool, and a thousand such hand-offs cost some 40 ms a
// redraw, where opaque fills and one blend cost a few.
//
// Outlined bars (wide ones, few on screen) are drawn one by one as before: an outline over a
// translucent fill would blend twice, which one layer cannot. So are smoothed (antialiased)
// fills, whose edge pixels the rasterizer blends its own way, and bars in SVG and PDF exports,
// which stay shapes.

#include <qcustomplot.h>

namespace ui {

class LayeredBars final : public QCPBars {
 public:
  LayeredBars(QCPAxis* key_axis, QCPAxis* value_axis);

  // Whether the last draw went through a layer (tests and benchmarks ask).
  bool DrewLayer() const { return drew_layer_; }

 protected:
  void draw(QCPPainter* painter) override;

 private:
  bool drew_layer_ = false;
};

}  // namespace ui
