// The chart of a channel with limits shows them, on the rows and on the time axis alike; a
// channel without limits and a group chart show none.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "core/rgb.hpp"
#include "tests/ui/window_fixture.hpp"
#include "ui/chart_view.hpp"

namespace {

struct LimitLine {
  double value;
  QColor colour;
  bool operator<(const LimitLine& other) const { return value < other.value; }
};

// The limit lines on the chart, lowest first.
std::vector<LimitLine> LimitLines(ui::ChartView* chart) {
  std::vector<LimitLine> lines;
  for (int i = 0; i < chart->itemCount(); ++i) {
    const auto* line = qobject_cast<QCPItemStraightLine*>(chart->item(i));
    if (line == nullptr || line->objectName() != QLatin1String("LimitLine")) continue;
    EXPECT_EQ(line->point1->coords().y(), line->point2->coords().y()) << "level across the plot";
    lines.push_back({line->point1->coords().y(), line->pen().color()});
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

int LimitBands(ui::ChartView* chart) {
  int bands = 0;
  for (int i = 0; i < chart->itemCount(); ++i) {
    if (chart->item(i)->objectName() == QLatin1String("LimitBand")) ++bands;
  }
  return bands;
}

QColor Colour(core::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

class ChartLimits : public testing::Test {
 protected:
  ChartLimits() {
    QFile file(limits_folder.filePath(QStringLiteral("limits.ini")));
    file.open(QIODevice::WriteOnly);
    file.write("Battery Volt = 3300, 3500, 4100, 4300\nOBDH Temperature = , , 20, 40\n");
    file.close();
    conf = "LIMITS=" + file.fileName().toStdString() + "\n";
    f = std::make_unique<ui_test::WindowFixture>(&conf);
    f->Decode(4, [](tools::BeaconFields& fields, int i) {
      tools::SetChannel(fields, 7, 3900 + 100 * i);
      tools::SetChannel(fields, 0, 10 + i);
      tools::SetChannel(fields, 4, i);
    });
  }

  QTemporaryDir limits_folder;
  std::string conf;
  std::unique_ptr<ui_test::WindowFixture> f;
};

TEST_F(ChartLimits, EveryBoundIsALineOfItsLevelInsideTheValueRange) {
  f->window->Option1_Click(7);
  ui::ChartView* chart = f->window->Chart();
  const std::vector<LimitLine> lines = LimitLines(chart);
  ASSERT_EQ(lines.size(), 4u);
  const double values[] = {3300, 3500, 4100, 4300};
  const core::Rgb colours[] = {core::kLevelRedLine, core::kLevelYellowLine, core::kLevelYellowLine,
                               core::kLevelRedLine};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].value, values[i]);
    EXPECT_EQ(lines[i].colour, Colour(colours[i]));
  }
  // Yellow above and below, red above and below.
  EXPECT_EQ(LimitBands(chart), 4);
  // The bars stand on zero and reach 4300: every line is in sight.
  EXPECT_TRUE(chart->ValueLimits().contains(4300));
  EXPECT_TRUE(chart->ValueLimits().contains(3300));
}

// A bound far above the values still shows, so the operator sees how close they are to it.
TEST_F(ChartLimits, TheValueRangeTakesInABoundAboveTheValues) {
  f->window->Option1_Click(0);  // values 11..14, yellow above 20, red above 40
  ui::ChartView* chart = f->window->Chart();
  const std::vector<LimitLine> lines = LimitLines(chart);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].value, 20);
  EXPECT_EQ(lines[1].value, 40);
  EXPECT_GT(chart->ValueLimits().upper, 40);
  EXPECT_EQ(LimitBands(chart), 2);
}

TEST_F(ChartLimits, StayOnTheTimeAxisAndGoWithTheChannel) {
  f->window->Option1_Click(7);
  f->window->MnuTimeAxis_Click(true);
  ui::ChartView* chart = f->window->Chart();
  ASSERT_TRUE(chart->Shown().time_axis);
  EXPECT_EQ(LimitLines(chart).size(), 4u);
  f->window->Option1_Click(4);  // no limits
  EXPECT_TRUE(LimitLines(chart).empty());
  EXPECT_EQ(LimitBands(chart), 0);
}

TEST_F(ChartLimits, AreDrawnUnderTheDataInTheLimitColours) {
  f->window->Option1_Click(0);
  ui::ChartView* chart = f->window->Chart();
  const QImage image = chart->toPixmap(chart->width(), chart->height()).toImage();
  // Just above the red line, at the plot's left edge where no bar stands: the red band.
  const QRect plot = chart->axisRect()->rect();
  const int y = static_cast<int>(chart->yAxis->coordToPixel(40)) - 3;
  const QColor band = image.pixelColor(plot.left() + 2, y);
  EXPECT_GT(band.red(), band.green() + 20) << band.name().toStdString();
  EXPECT_GT(band.red(), band.blue() + 20) << band.name().toStdString();
}

}  // namespace
