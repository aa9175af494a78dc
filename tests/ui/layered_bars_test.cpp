#include "ui/layered_bars.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSvgGenerator>
#include <algorithm>
#include <cstdlib>

namespace {

// A chart of tall opaque bars with translucent bars over them, neighbours side by side (as the
// chart view draws a satellite over the other), the upper ones either plain or layered.
struct OverlayCase {
  const char* name;
  int alpha;
  bool outlined;
  bool antialiased;
  double scale;  // of the exported picture
  bool layered;  // whether the layer is expected
};

class LayeredBarsTest : public testing::TestWithParam<OverlayCase> {};

QImage Draw(bool layered, const OverlayCase& c, bool* drew_layer = nullptr) {
  QCustomPlot plot;
  plot.resize(400, 300);
  QVector<double> keys;
  QVector<double> low;
  QVector<double> high;
  for (int i = 0; i < 120; ++i) {
    keys.push_back(i);
    low.push_back(10 + i % 7);
    high.push_back(5 + (i * 13) % 11);
  }
  auto* under = new QCPBars(plot.xAxis, plot.yAxis);
  under->setBrush(QColor(20, 60, 200));
  under->setPen(Qt::NoPen);
  under->setWidth(1.0);
  under->setData(keys, low, true);
  QCPBars* over =
      layered ? new ui::LayeredBars(plot.xAxis, plot.yAxis) : new QCPBars(plot.xAxis, plot.yAxis);
  over->setBrush(QColor(230, 120, 0, c.alpha));
  over->setPen(c.outlined ? QPen(QColor(120, 60, 0, c.alpha), 1) : QPen(Qt::NoPen));
  over->setWidth(0.7);
  for (QCPBars* bars : {under, over}) {
    bars->setAntialiased(c.antialiased);
    bars->setAntialiasedFill(c.antialiased);
  }
  over->setData(keys, high, true);
  plot.xAxis->setRange(-1, 120);
  plot.yAxis->setRange(0, 20);
  const QImage image = plot.toPixmap(400, 300, c.scale).toImage();
  if (drew_layer != nullptr) *drew_layer = static_cast<ui::LayeredBars*>(over)->DrewLayer();
  return image.convertToFormat(QImage::Format_ARGB32);
}

TEST_P(LayeredBarsTest, LooksLikeBarsDrawnOneByOne) {
  const OverlayCase& c = GetParam();
  bool drew_layer = false;
  const QImage layered = Draw(true, c, &drew_layer);
  const QImage plain = Draw(false, c);
  EXPECT_EQ(drew_layer, c.layered);
  ASSERT_EQ(layered.size(), plain.size());
  // One blend instead of many may round a channel differently, by one step at most.
  int worst = 0;
  int translucent_pixels = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb a = layered.pixel(x, y);
      const QRgb b = plain.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                        std::abs(qBlue(a) - qBlue(b))});
      if (qRed(b) > 100 && qBlue(b) > 60) ++translucent_pixels;  // orange over blue
    }
  }
  EXPECT_LE(worst, 1) << c.name;
  // The picture shows the lower bars through the upper ones, so the test compares something.
  if (c.alpha < 255) {
    EXPECT_GT(translucent_pixels, 1000) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayeredBarsTest,
    testing::Values(OverlayCase{"translucent", 170, false, false, 1.0, true},
                    OverlayCase{"translucent, twice the pixels", 170, false, false, 2.0, true},
                    OverlayCase{"outlined bars stay single", 170, true, false, 1.0, false},
                    OverlayCase{"smoothed edges stay single", 170, false, true, 1.0, false},
                    OverlayCase{"opaque bars need no layer", 255, false, false, 1.0, false}),
    [](const testing::TestParamInfo<OverlayCase>& info) { return std::to_string(info.index); });

TEST(LayeredBarsExport, SvgKeepsBarsAsShapes) {
  QCustomPlot plot;
  plot.resize(200, 150);
  auto* bars = new ui::LayeredBars(plot.xAxis, plot.yAxis);
  bars->setBrush(QColor(230, 120, 0, 170));
  bars->setPen(Qt::NoPen);
  bars->setData({1, 2, 3}, {3, 1, 2}, true);
  plot.xAxis->setRange(0, 4);
  plot.yAxis->setRange(0, 4);
  QBuffer svg;
  svg.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&svg);
  generator.setSize(QSize(200, 150));
  QCPPainter painter(&generator);
  plot.toPainter(&painter, 200, 150);
  painter.end();
  EXPECT_FALSE(bars->DrewLayer());
  EXPECT_FALSE(svg.data().contains("<image")) << svg.data().toStdString();
}

}  // namespace
