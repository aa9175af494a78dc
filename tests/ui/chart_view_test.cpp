#include "ui/chart_view.hpp"

#include <gtest/gtest.h>

#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// A description as the core would compute it: `rows` rows of `series` series, row r holding
// r * (k + 1) in series k, labelled "L<r>".
core::ChartDescription Description(int rows, int series, core::ChartType type, int pen_width) {
  static std::uint64_t revision = 0;
  core::ChartDescription chart;
  chart.row_count = rows;
  chart.series_count = series;
  for (int r = 1; r <= rows; ++r) {
    for (int k = 0; k < series; ++k) chart.data.push_back(r * (k + 1.0));
  }
  chart.record_label = [](int record) { return "L" + std::to_string(record); };
  chart.legends = {"First", "Second", "Third"};
  chart.type = type;
  chart.pen_width = pen_width;
  core::ApplyCategorySpacing(chart);
  chart.revision = ++revision;
  return chart;
}

class ChartViewTest : public testing::Test {
 protected:
  ChartViewTest() {
    view.resize(705, 305);
    view.show();
  }

  // Ticks and labels the row axis gives for what is in view.
  std::pair<QVector<double>, QVector<QString>> RowTicks() {
    QVector<double> ticks;
    QVector<QString> labels;
    view.xAxis->ticker()->generate(view.xAxis->range(), QLocale::c(), QLatin1Char('g'), 6, ticks,
                                   nullptr, &labels);
    return {ticks, labels};
  }

  ui::ChartView view;
};

struct PenCase {
  int twips;
  double pixels;
};

class PenWidths : public testing::TestWithParam<PenCase> {};

TEST_P(PenWidths, AreTwipsFifteenToAPixelAndHairlinesBelowOne) {
  EXPECT_DOUBLE_EQ(ui::PenPixels(GetParam().twips), GetParam().pixels);
}

INSTANTIATE_TEST_SUITE_P(Cases, PenWidths,
                         testing::Values(PenCase{1, 0}, PenCase{14, 0}, PenCase{15, 1},
                                         PenCase{30, 2}, PenCase{45, 3}));

TEST_F(ChartViewTest, BarsGetOneBarSeriesPerSeriesWithLegendAndColour) {
  core::ChartDescription chart = Description(50, 3, core::ChartType::kBars, 1);
  chart.series_colours = {core::Rgb{70, 130, 180}, core::Rgb{34, 139, 34}, core::Rgb{176, 48, 96}};
  view.Render(chart);
  ASSERT_EQ(view.plottableCount(), 3);
  const QColor colours[] = {{70, 130, 180}, {34, 139, 34}, {176, 48, 96}};
  const QString names[] = {"First", "Second", "Third"};
  for (int k = 0; k < 3; ++k) {
    auto* bars = qobject_cast<QCPBars*>(view.plottable(k));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->dataCount(), 50);
    EXPECT_EQ(bars->name(), names[k]);
    EXPECT_EQ(bars->brush().color(), colours[k]);
    EXPECT_DOUBLE_EQ(bars->data()->at(49)->value, 50.0 * (k + 1));
  }
  EXPECT_EQ(view.legend->itemCount(), 3);
}

TEST_F(ChartViewTest, LineDrawsEveryRowWithTheDescribedPen) {
  view.Render(Description(1000, 1, core::ChartType::kLine, 30));
  ASSERT_EQ(view.graphCount(), 1);
  EXPECT_EQ(view.plottableCount(), 1);
  EXPECT_EQ(view.graph(0)->dataCount(), 1000);
  EXPECT_DOUBLE_EQ(view.graph(0)->pen().widthF(), 2.0);
  EXPECT_TRUE(view.graph(0)->antialiased());
  EXPECT_EQ(view.graph(0)->name(), QStringLiteral("First"));
}

TEST_F(ChartViewTest, ManyBarsAreDrawnPerPixelColumnKeepingThePeak) {
  core::ChartDescription chart = Description(100000, 1, core::ChartType::kBars, 1);
  chart.data.Set(54321, 1e9);  // one spike must stay visible
  view.Render(chart);
  auto* bars = qobject_cast<QCPBars*>(view.plottable(0));
  ASSERT_NE(bars, nullptr);
  EXPECT_GT(bars->dataCount(), 0);
  EXPECT_LE(bars->dataCount(), 2 * view.width());
  double peak = 0;
  for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it) {
    peak = std::max(peak, it->value);
  }
  EXPECT_DOUBLE_EQ(peak, 1e9);
}

TEST_F(ChartViewTest, LongLineIsDrawnPerPixelColumnKeepingPeakAndTrough) {
  core::ChartDescription chart = Description(100000, 1, core::ChartType::kLine, 30);
  chart.data.Set(54321, 1e9);
  chart.data.Set(777, -1e9);
  view.Render(chart);
  QCPGraph* graph = view.graph(0);
  ASSERT_NE(graph, nullptr);
  EXPECT_LE(graph->dataCount(), 4 * view.width());
  // The band of strokes is drawn with the fast thin pen, unsmoothed.
  EXPECT_FALSE(graph->antialiased());
  EXPECT_DOUBLE_EQ(graph->pen().widthF(), 0.0);
  double peak = 0;
  double trough = 0;
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
    EXPECT_EQ(it->value, chart.data[static_cast<std::size_t>(it->key) - 1]) << it->key;
    peak = std::max(peak, it->value);
    trough = std::min(trough, it->value);
  }
  EXPECT_DOUBLE_EQ(peak, 1e9);
  EXPECT_DOUBLE_EQ(trough, -1e9);
  EXPECT_DOUBLE_EQ(graph->data()->constBegin()->key, 1);
  EXPECT_DOUBLE_EQ((graph->data()->constEnd() - 1)->key, 100000);
}

// Zoomed in, the line runs through every row in view and on to the rows just outside it.
TEST_F(ChartViewTest, ZoomingIntoFewRowsOfALineDrawsEveryRow) {
  view.Render(Description(100000, 2, core::ChartType::kLine, 30));
  view.xAxis->setRange(100.5, 150.5);
  for (int k = 0; k < 2; ++k) {
    QCPGraph* graph = view.graph(k);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->dataCount(), 52);
    int row = 100;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it, ++row) {
      EXPECT_DOUBLE_EQ(it->key, row);
      EXPECT_DOUBLE_EQ(it->value, row * (k + 1.0));
    }
  }
}

TEST_F(ChartViewTest, ZoomingIntoFewRowsGivesEachItsOwnBar) {
  view.Render(Description(100000, 1, core::ChartType::kBars, 1));
  view.xAxis->setRange(100.5, 150.5);
  auto* bars = qobject_cast<QCPBars*>(view.plottable(0));
  ASSERT_NE(bars, nullptr);
  EXPECT_DOUBLE_EQ(bars->data()->findBegin(120, false)->key, 120);
  EXPECT_DOUBLE_EQ(bars->data()->findBegin(120, false)->value, 120);
}

TEST_F(ChartViewTest, SameRevisionIsNotDrawnAgain) {
  core::ChartDescription chart = Description(10, 1, core::ChartType::kBars, 1);
  view.Render(chart);
  const int rebuilds = view.Rebuilds();
  chart.type = core::ChartType::kLine;  // a change the core would have announced with a revision
  view.Render(chart);
  EXPECT_EQ(view.Rebuilds(), rebuilds);
  ++chart.revision;
  view.Render(chart);
  EXPECT_EQ(view.Rebuilds(), rebuilds + 1);
  EXPECT_EQ(view.graphCount(), 1);
}

TEST_F(ChartViewTest, NoRowsClearsTheChart) {
  view.Render(Description(10, 3, core::ChartType::kBars, 1));
  view.Render(Description(0, 3, core::ChartType::kBars, 1));
  EXPECT_EQ(view.plottableCount(), 0);
  EXPECT_FALSE(view.legend->visible());
}

TEST_F(ChartViewTest, LongChartLabelsEveryNthRowFromRowOne) {
  view.Render(Description(1000, 1, core::ChartType::kBars, 1));
  EXPECT_EQ(view.RowSpacing(), 20);
  const auto [ticks, labels] = RowTicks();
  ASSERT_EQ(ticks.size(), 50);
  EXPECT_DOUBLE_EQ(ticks[0], 1);
  EXPECT_DOUBLE_EQ(ticks[1], 21);
  EXPECT_DOUBLE_EQ(ticks[49], 981);
  EXPECT_EQ(labels[1], QStringLiteral("L21"));
}

TEST_F(ChartViewTest, ShortChartLabelsDoNotOverlap) {
  view.Render(Description(100, 1, core::ChartType::kBars, 1));
  view.replot();
  const auto [ticks, labels] = RowTicks();
  ASSERT_FALSE(ticks.isEmpty());
  const int label_width = view.fontMetrics().horizontalAdvance(QStringLiteral("00:00:00"));
  EXPECT_LE(ticks.size() * label_width, view.axisRect()->width());
  EXPECT_EQ(labels[0], QStringLiteral("L1"));
}

TEST_F(ChartViewTest, ZoomedRowsFollowTheSameSpacingRule) {
  view.Render(Description(1000, 1, core::ChartType::kBars, 1));
  view.xAxis->setRange(0.5, 200.5);
  EXPECT_EQ(view.RowSpacing(), core::ManualSpacing(200));
}

TEST_F(ChartViewTest, DoubleClickShowsEverythingAgain) {
  view.Render(Description(1000, 1, core::ChartType::kLine, 30));
  const QCPRange rows = view.xAxis->range();
  const QCPRange values = view.yAxis->range();
  view.xAxis->setRange(10, 20);
  view.yAxis->setRange(-5, 5);
  QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, view.rect().center());
  EXPECT_EQ(view.xAxis->range(), rows);
  EXPECT_EQ(view.yAxis->range(), values);
  EXPECT_DOUBLE_EQ(rows.lower, 0.5);
  EXPECT_DOUBLE_EQ(rows.upper, 1000.5);
}

TEST_F(ChartViewTest, BarsStandOnZero) {
  view.Render(Description(10, 1, core::ChartType::kBars, 1));
  EXPECT_LT(view.yAxis->range().lower, 0.0);
  EXPECT_GT(view.yAxis->range().upper, 10.0);
}

}  // namespace

namespace {

void Wheel(ui::ChartView& view, int notches) {
  const QPointF centre = view.axisRect()->center();
  QWheelEvent event(centre, view.mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&view, &event);
}

void ExpectRange(const QCPRange& range, double lower, double upper) {
  EXPECT_NEAR(range.lower, lower, 1e-9);
  EXPECT_NEAR(range.upper, upper, 1e-9);
}

// 25 notches out once spread the labels into a black band and showed values near -7.5e10.
TEST_F(ChartViewTest, ZoomAndPanStayWithinTheRowsAndTheValueRange) {
  view.Render(Description(40, 1, core::ChartType::kLine, 30));
  const QCPRange rows = view.xAxis->range();
  const QCPRange values = view.yAxis->range();
  ExpectRange(rows, 0.5, 40.5);

  for (int notch = 0; notch < 25; ++notch) Wheel(view, -1);
  ExpectRange(view.xAxis->range(), rows.lower, rows.upper);
  ExpectRange(view.yAxis->range(), values.lower, values.upper);

  Wheel(view, 3);
  const double width = view.xAxis->range().size();
  ASSERT_LT(width, rows.size());
  view.xAxis->moveRange(1000);
  view.yAxis->moveRange(-1000);
  ExpectRange(view.xAxis->range(), rows.upper - width, rows.upper);
  EXPECT_DOUBLE_EQ(view.yAxis->range().lower, values.lower);
}

TEST_F(ChartViewTest, LineOfOneRecordShowsThatRecordAsAPoint) {
  view.Render(Description(1, 1, core::ChartType::kLine, 30));
  auto* graph = qobject_cast<QCPGraph*>(view.plottable(0));
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->dataCount(), 1);
  EXPECT_NE(graph->scatterStyle().shape(), QCPScatterStyle::ssNone);
  EXPECT_TRUE(view.xAxis->range().contains(1.0));
  EXPECT_TRUE(view.yAxis->range().contains(1.0));
}

TEST_F(ChartViewTest, LegendLiesAboveThePlotAndTheReservedCornerIsClear) {
  view.ReserveCorner(41);
  view.Render(Description(300, 1, core::ChartType::kBars, 1));
  view.replot();
  EXPECT_LE(view.legend->outerRect().bottom(), view.axisRect()->top());
  // The last row label, centred on the plot's right end, ends left of the corner.
  const int half_label =
      QFontMetrics(view.xAxis->tickLabelFont()).horizontalAdvance("00:00:00") / 2;
  EXPECT_LT(view.axisRect()->right() + half_label, view.width() - 41);
}

// Rows over two days carry their dates; a row without a reception time is named by its record.
TEST_F(ChartViewTest, RowLabelsCarryTheDateAcrossDaysAndRecordNumbersWithoutTime) {
  core::ChartDescription chart = Description(4, 1, core::ChartType::kBars, 1);
  chart.record_label = [](int record) {
    return std::vector<std::string>{"23:59:58", "23:59:59", "", "00:00:01"}.at(record - 1);
  };
  chart.row_records = {1, 2, 3, 4};
  chart.row_seconds = {1658361598, 1658361599, std::nan(""), 1658361601};  // 2022-07-20/21
  chart.rows_span_days = true;
  view.Render(chart);
  const auto [ticks, labels] = RowTicks();
  ASSERT_EQ(labels.size(), 4);
  EXPECT_EQ(labels[0], QStringLiteral("2022-07-20\n23:59:58"));
  EXPECT_EQ(labels[2], QStringLiteral("#3"));
  EXPECT_EQ(labels[3], QStringLiteral("2022-07-21\n00:00:01"));
}

// Records without reception times still have a time axis: their record numbers.
TEST_F(ChartViewTest, TimeAxisOfRecordsWithoutTimesIsLabelledWithRecordNumbers) {
  core::ChartDescription chart = Description(40, 1, core::ChartType::kBars, 1);
  chart.time_axis = true;
  chart.record_label = [](int) { return std::string(); };
  chart.row_seconds.assign(40, std::nan(""));
  for (int r = 1; r <= 40; ++r) chart.row_records.push_back(r + 100);
  view.Render(chart);
  const auto [ticks, labels] = RowTicks();
  ASSERT_FALSE(labels.isEmpty());
  for (qsizetype i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i], QStringLiteral("#") + QString::number(std::llround(ticks[i])));
    EXPECT_EQ(ticks[i], std::round(ticks[i]));
  }
  EXPECT_TRUE(view.xAxis->range().contains(101) && view.xAxis->range().contains(140));
  auto* bars = qobject_cast<QCPBars*>(view.plottable(0));
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->dataCount(), 40);
}

}  // namespace
