// The key axis' labels as drawn: over several days, at any width and zoom, on the row axis and
// on the time axis, no label is drawn over another. The drawing goes to a device that records
// where each line of text is inked.

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <cmath>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/reception_time.hpp"
#include "tests/support/session_fixture.hpp"
#include "ui/chart_view.hpp"

namespace {

constexpr double k0720 = 1658275200;  // 2022-07-20 00:00:00 UTC

struct InkedText {
  QString text;
  QRectF ink;  // on the device
};

// Keeps where each line of text is inked, and draws nothing else.
class TextRecorder final : public QPaintEngine {
 public:
  TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state().testFlag(QPaintEngine::DirtyTransform)) transform_ = state.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawLines(const QLineF*, int) override {}
  void drawRects(const QRectF*, int) override {}
  void drawEllipse(const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    const QRectF ink = QFontMetricsF(item.font()).tightBoundingRect(item.text()).translated(at);
    texts.push_back({item.text(), transform_.mapRect(ink)});
  }
  Type type() const override { return QPaintEngine::User; }

  std::vector<InkedText> texts;

 private:
  QTransform transform_;
};

class RecordingDevice final : public QPaintDevice {
 public:
  explicit RecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<InkedText>& Texts() { return engine_.texts; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return size_.width() * 254 / 960;
      case PdmHeightMM:
        return size_.height() * 254 / 960;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return 96;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
      case PdmNumColors:
        return 0;
      case PdmDepth:
        return 32;
      default:
        return 0;
    }
  }

 private:
  QSize size_;
  mutable TextRecorder engine_;
};

struct LabelCase {
  const char* name;
  int days;
  double step;  // seconds between beacons
  int width;    // of the chart, pixels
  double zoom;  // the share of the records in view, around the first midnight; 1 for all
};

class DrawnAxisLabels : public testing::TestWithParam<LabelCase> {
 protected:
  // Beacons of both satellites every `step` seconds over `days` days from 2022-07-20.
  void Decode(int days, double step) {
    tools::BeaconFields fields;
    tools::SetChannel(fields, 7, 4000);
    const std::vector<std::uint8_t> peliko = tools::MakeBeacon(fields);
    fields.source = "TK9WMB";
    const std::vector<std::uint8_t> orvanix = tools::MakeBeacon(fields);
    const int beacons = static_cast<int>(days * 86400 / step);
    for (int n = 0; n < beacons; ++n) {
      f.Load(n % 2 == 0 ? peliko : orvanix);
      f.session.current_rx_time = core::UtcText(k0720 + n * step);
      core::DecodeFrame(f.session);
    }
  }

  // The lines of text drawn under the plot: the key axis' labels.
  std::vector<InkedText> DrawnLabels() {
    RecordingDevice device(view.size());
    QCPPainter painter(&device);
    painter.setMode(QCPPainter::pmNoCaching);  // text as text, not as cached pictures
    view.toPainter(&painter, view.width(), view.height());
    painter.end();
    std::vector<InkedText> labels;
    for (const InkedText& text : device.Texts()) {
      if (text.ink.top() > view.axisRect()->bottom()) labels.push_back(text);
    }
    return labels;
  }

  test_support::SessionFixture f;
  ui::ChartView view;
};

TEST_P(DrawnAxisLabels, NeverOverlap) {
  const LabelCase& c = GetParam();
  Decode(c.days, c.step);
  view.resize(c.width, 305);
  view.show();
  for (const bool time_axis : {false, true}) {
    f.session.display.time_axis = time_axis;
    core::DrawChannelChart(f.session, 7);
    view.Render(f.session.display.chart);
    if (c.zoom < 1) {
      const QCPRange all = view.KeyLimits();
      // Around the first midnight: a row near it, or the time itself.
      const double centre = time_axis ? k0720 + 86400 : 86400 / c.step;
      const double half = all.size() * c.zoom / 2;
      view.xAxis->setRange(centre - half, centre + half);
    }
    view.replot();
    const std::vector<InkedText> labels = DrawnLabels();
    const char* axis = time_axis ? "time axis" : "row axis";
    ASSERT_GE(labels.size(), 3u) << axis;
    int dates = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
      dates += labels[i].text.startsWith(QLatin1String("2022-"));
      // At least a pixel of clear room between any two lines.
      const QRectF grown = labels[i].ink.adjusted(-0.5, -0.5, 0.5, 0.5);
      for (std::size_t j = i + 1; j < labels.size(); ++j) {
        EXPECT_FALSE(grown.intersects(labels[j].ink))
            << axis << ": \"" << labels[i].text.toStdString() << "\" and \""
            << labels[j].text.toStdString() << "\"";
      }
    }
    EXPECT_GE(dates, 1) << axis;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DrawnAxisLabels,
                         testing::Values(LabelCase{"ThreeDaysClassicWidth", 3, 90, 705, 1},
                                         LabelCase{"ThreeDaysNarrow", 3, 90, 400, 1},
                                         LabelCase{"ThreeDaysWide", 3, 90, 1300, 1},
                                         LabelCase{"ThreeDaysZoomedToMidnight", 3, 90, 705, 0.05},
                                         LabelCase{"ThreeDaysZoomedNearMidnight", 3, 90, 705, 0.2},
                                         LabelCase{"AYearHourly", 365, 3600, 705, 1},
                                         LabelCase{"AYearHourlyWide", 365, 3600, 1300, 1}),
                         [](const testing::TestParamInfo<LabelCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
