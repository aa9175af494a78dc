// The chart's exploring on top of the classic chart: the time axis, one series per satellite,
// the read-out of the nearest point, a click naming its record, zooming one axis, saving.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <random>

#include "core/channel_selection.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"
#include "ui/chart_view.hpp"

namespace {

using test_support::PassBeacon;

// Two passes an hour and a half apart, PELIKO-5 and ORVANIX taking turns, channel 4 = n.
std::vector<PassBeacon> TwoPasses(const char* day = "2022-07-20") {
  std::vector<PassBeacon> beacons;
  int n = 0;
  for (const int start_minute : {10 * 60, 11 * 60 + 30}) {
    for (int i = 0; i < 10; ++i) {
      ++n;
      const int minute = start_minute + i;
      char stamp[40];
      std::snprintf(stamp, sizeof stamp, "%s %02d:%02d:00.000 UTC", day, minute / 60, minute % 60);
      beacons.push_back({n % 2 == 0 ? "TK9WMB" : "TK9WMA", stamp, n});
    }
  }
  return beacons;
}

class ChartExplore : public testing::Test {
 protected:
  ChartExplore() {
    view.resize(705, 305);
    view.show();
  }

  // The chart of channel 4 (or of a group) over `beacons`, drawn.
  void Draw(const std::vector<PassBeacon>& beacons, bool time_axis, core::ChartType type,
            std::optional<core::ChannelGroup> group = std::nullopt) {
    test_support::DecodePass(f.session, beacons);
    f.session.display.time_axis = time_axis;
    f.session.display.chart_style_checked = type == core::ChartType::kBars;
    f.session.display.time_axis_bars = type == core::ChartType::kBars;  // the B box over time
    f.session.selected_channel = 4;
    // A group takes the type and width of the single chart before it.
    core::DrawChannelChart(f.session, 4);
    if (group) core::DrawGroupChart(f.session, (*group)[0], (*group)[1], (*group)[2]);
    view.Render(f.session.display.chart);
    view.replot();  // lays out the axes, as showing the window would
  }

  // Where a record's point of series 0 is drawn.
  QPointF PixelOf(int row) const {
    const core::ChartDescription& chart = view.Shown();
    const double key = chart.time_axis ? chart.row_seconds[static_cast<std::size_t>(row)] : row + 1;
    return {view.xAxis->coordToPixel(key), view.yAxis->coordToPixel(chart.Value(row, 0))};
  }

  void MoveTo(QPointF position) {
    QMouseEvent move(QEvent::MouseMove, position, view.mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
  }

  void ClickAt(QPointF position) {
    const QPointF global = view.mapToGlobal(position);
    QMouseEvent press(QEvent::MouseButtonPress, position, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, position, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
  }

  void WheelAt(QPointF position, Qt::KeyboardModifiers modifiers) {
    QWheelEvent wheel(position, view.mapToGlobal(position), QPoint(), QPoint(0, 120), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
  }

  test_support::SessionFixture f;
  ui::ChartView view;
};

struct DayCase {
  const char* first_day;
  const char* second_pass_time;  // of the second pass's first beacon
  bool dates;                    // whether the labels carry the date
};

class TimeAxisLabels : public ChartExplore, public testing::WithParamInterface<DayCase> {};

// Across days the date stands on the first label and where the day changes, not on every label.
TEST_P(TimeAxisLabels, CarryTheDateOnlyWhenTheRecordsReachIntoAnotherDay) {
  std::vector<PassBeacon> beacons = TwoPasses(GetParam().first_day);
  beacons.back().rx_time = GetParam().second_pass_time;
  Draw(beacons, true, core::ChartType::kLine);
  QVector<double> ticks;
  QVector<QString> labels;
  view.xAxis->ticker()->generate(view.xAxis->range(), QLocale::c(), QLatin1Char('g'), 6, ticks,
                                 nullptr, &labels);
  ASSERT_GE(labels.size(), 2);
  for (qsizetype i = 0; i < labels.size(); ++i) {
    const QString& label = labels[i];
    const bool new_day = i == 0 || std::floor(ticks[i] / 86400) != std::floor(ticks[i - 1] / 86400);
    EXPECT_EQ(label.contains(QLatin1String("2022-07-")), GetParam().dates && new_day)
        << label.toStdString();
    if (GetParam().dates) {
      EXPECT_LE(label.count(QLatin1Char(':')), 1) << label.toStdString();
    } else {
      EXPECT_EQ(label.count(QLatin1Char(':')), 2) << label.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeAxisLabels,
                         testing::Values(DayCase{"2022-07-20", "2022-07-20 11:39:00", false},
                                         // the last beacon just after midnight: a new date
                                         DayCase{"2022-07-20", "2022-07-21 00:10:00", true},
                                         DayCase{"2022-07-20", "2022-07-27 11:39:00", true}));

TEST_F(ChartExplore, TimeAxisPlacesRecordsAtTheirReceptionTimeWithGapsBetweenPasses) {
  // One satellite: one series, and the ninety minutes between the passes stay open.
  std::vector<PassBeacon> beacons = TwoPasses();
  for (PassBeacon& beacon : beacons) beacon.source = "TK9WMA";
  Draw(beacons, true, core::ChartType::kLine);
  ASSERT_EQ(view.graphCount(), 1);
  QCPGraph* graph = view.graph(0);
  EXPECT_EQ(graph->name(), QStringLiteral("Number Resets"));
  int gaps = 0;
  double previous = -INFINITY;
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
    EXPECT_GT(it->key, previous);
    previous = it->key;
    if (std::isnan(it->value)) ++gaps;
  }
  EXPECT_EQ(gaps, 1);
  EXPECT_EQ(graph->dataCount(), 21);                                 // twenty records and the gap
  EXPECT_DOUBLE_EQ(graph->data()->constBegin()->key, 1658311200.0);  // 2022-07-20 10:00:00
}

TEST_F(ChartExplore, BothSatellitesOnTheTimeAxisAreSeriesOfTheirOwnColourAndLegend) {
  Draw(TwoPasses(), true, core::ChartType::kBars);
  ASSERT_EQ(view.plottableCount(), 2);
  auto* peliko = qobject_cast<QCPBars*>(view.plottable(0));
  auto* orvanix = qobject_cast<QCPBars*>(view.plottable(1));
  ASSERT_NE(peliko, nullptr);
  ASSERT_NE(orvanix, nullptr);
  EXPECT_EQ(peliko->name(), QStringLiteral("Number Resets PELIKO-5"));
  EXPECT_EQ(orvanix->name(), QStringLiteral("Number Resets ORVANIX"));
  EXPECT_NE(peliko->brush().color(), orvanix->brush().color());
  EXPECT_EQ(peliko->dataCount(), 10);
  EXPECT_EQ(orvanix->dataCount(), 10);
  EXPECT_DOUBLE_EQ(orvanix->data()->constBegin()->value, 2);  // record 2 was ORVANIX's
  EXPECT_EQ(view.legend->itemCount(), 2);
}

TEST_F(ChartExplore, GroupOnTheTimeAxisKeepsTheGroupColoursForEachSatellite) {
  Draw(TwoPasses(), true, core::ChartType::kLine, core::ChannelGroup{7, 9, 10});
  ASSERT_EQ(view.graphCount(), 6);
  const QColor group[] = {{70, 130, 180}, {34, 139, 34}, {176, 48, 96}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(view.graph(k)->pen().color(), group[k]);          // PELIKO-5 in the group's colours
    EXPECT_EQ(view.graph(3 + k)->pen().style(), Qt::DashLine);  // ORVANIX dashed
    EXPECT_TRUE(view.graph(3 + k)->name().endsWith(QLatin1String("ORVANIX")));
  }
  // The group's pen width rule holds on the time axis too: the last single chart's, a line.
  EXPECT_DOUBLE_EQ(view.graph(0)->pen().widthF(), 2.0);
}

struct PointCase {
  bool time_axis;
  core::ChartType type;
};

class PointerOnChart : public ChartExplore, public testing::WithParamInterface<PointCase> {};

TEST_P(PointerOnChart, ReadOutNamesTheNearestPointAndAClickItsRecord) {
  Draw(TwoPasses(), GetParam().time_axis, GetParam().type);
  QSignalSpy clicked(&view, &ui::ChartView::RecordClicked);
  for (const int row : {0, 6, 13, 19}) {
    const QPointF at = PixelOf(row) + QPointF(2, -1);
    MoveTo(at);
    const int record = view.Shown().RecordOfRow(row);
    const QString readout = view.Readout();
    EXPECT_TRUE(readout.startsWith(QStringLiteral("#%1  ").arg(record))) << readout.toStdString();
    EXPECT_TRUE(
        readout.contains(record % 2 == 0 ? QLatin1String("ORVANIX") : QLatin1String("PELIKO-5")));
    EXPECT_TRUE(readout.endsWith(QStringLiteral("Number Resets: %1").arg(record)));
    EXPECT_TRUE(readout.contains(QLatin1String("2022-07-20 1")));
    ClickAt(at);
    ASSERT_FALSE(clicked.isEmpty());
    EXPECT_EQ(clicked.takeLast().at(0).toInt(), record);
  }
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&view, &leave);
  EXPECT_TRUE(view.Readout().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PointerOnChart,
                         testing::Values(PointCase{false, core::ChartType::kBars},
                                         PointCase{true, core::ChartType::kBars},
                                         PointCase{true, core::ChartType::kLine}));

// A new open empties the store before its chart is drawn; until then the chart on screen names
// records that are gone. Pointing at it names none, and showing everything keeps a sound value
// range instead of the old records' values.
TEST_F(ChartExplore, ChartOfAnEmptiedStoreOffersNoOldValues) {
  Draw(TwoPasses(), false, core::ChartType::kLine);  // a line's range need not take zero in
  const QPointF at = PixelOf(6) + QPointF(2, -1);
  ASSERT_TRUE(view.PointAt(at).has_value());
  f.session.records.Clear();
  EXPECT_FALSE(view.PointAt(at).has_value());
  view.ResetView();
  EXPECT_TRUE(std::isfinite(view.ValueLimits().lower) && std::isfinite(view.ValueLimits().upper));
  EXPECT_LT(view.ValueLimits().lower, view.ValueLimits().upper);
}

TEST_F(ChartExplore, ADragIsNoClick) {
  Draw(TwoPasses(), false, core::ChartType::kBars);
  QSignalSpy clicked(&view, &ui::ChartView::RecordClicked);
  const QPointF from = PixelOf(5);
  QMouseEvent press(QEvent::MouseButtonPress, from, view.mapToGlobal(from), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &press);
  const QPointF to = from + QPointF(40, 0);
  QMouseEvent release(QEvent::MouseButtonRelease, to, view.mapToGlobal(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &release);
  EXPECT_TRUE(clicked.isEmpty());
}

struct WheelCase {
  const char* where;  // "values" over the value axis, "keys" over the key axis, "plot"
  Qt::KeyboardModifiers modifiers;
  bool keys_zoom;
  bool values_zoom;
};

class WheelZoom : public ChartExplore, public testing::WithParamInterface<WheelCase> {};

TEST_P(WheelZoom, ZoomsTheAxisUnderThePointerOrTimeAloneWithCtrl) {
  Draw(TwoPasses(), true, core::ChartType::kLine);
  const QRect plot = view.axisRect()->rect();
  const std::string where = GetParam().where;
  QPointF at = plot.center();
  if (where == "values") at = QPointF(plot.left() - 15, plot.center().y());
  if (where == "keys") at = QPointF(plot.center().x(), plot.bottom() + 10);
  const QCPRange keys = view.xAxis->range();
  const QCPRange values = view.yAxis->range();
  WheelAt(at, GetParam().modifiers);
  EXPECT_EQ(view.xAxis->range().size() < keys.size(), GetParam().keys_zoom);
  EXPECT_EQ(view.yAxis->range().size() < values.size(), GetParam().values_zoom);
}

INSTANTIATE_TEST_SUITE_P(Cases, WheelZoom,
                         testing::Values(WheelCase{"plot", Qt::NoModifier, true, true},
                                         WheelCase{"plot", Qt::ControlModifier, true, false},
                                         WheelCase{"values", Qt::NoModifier, false, true},
                                         WheelCase{"keys", Qt::NoModifier, true, false}));

TEST_F(ChartExplore, FollowingTheNewestKeepsTheZoomedWidthOnTheNewestRecord) {
  f.session.display.follow_newest = true;
  Draw(TwoPasses(), true, core::ChartType::kLine);
  view.xAxis->setRange(view.xAxis->range().lower, view.xAxis->range().lower + 600);
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 12:00:00.000", 99}});
  core::RedrawChart(f.session);
  view.Render(f.session.display.chart);
  EXPECT_NEAR(view.xAxis->range().size(), 600, 1e-6);
  EXPECT_GT(view.xAxis->range().upper, 1658318400.0);  // 12:00:00 is in view
  EXPECT_LT(view.xAxis->range().lower, 1658318400.0);
}

TEST_F(ChartExplore, SavesPngSvgAndPdfAndNeverReplacesAFile) {
  Draw(TwoPasses(), true, core::ChartType::kBars);
  QTemporaryDir folder;
  const std::pair<const char*, QByteArray> formats[] = {
      {"chart.png", QByteArray("\x89PNG", 4)}, {"chart.svg", "<?xml"}, {"chart.pdf", "%PDF"}};
  for (const auto& [name, magic] : formats) {
    const QString path = folder.filePath(QLatin1String(name));
    EXPECT_EQ(view.SaveTo(path), "") << name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    EXPECT_TRUE(file.read(64).startsWith(magic)) << name;
  }
  QFile mine(folder.filePath(QStringLiteral("notes.png")));
  ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
  mine.write("the operator's own file");
  mine.close();
  EXPECT_NE(view.SaveTo(mine.fileName()), "");
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  EXPECT_EQ(mine.readAll(), QByteArray("the operator's own file"));
  EXPECT_NE(view.SaveTo(folder.filePath(QStringLiteral("chart.bmp"))), "");
}

}  // namespace

namespace {

// A zoom moves the points away from the read-out: by the wheel it names the point now under the
// pointer (or goes), by any other zoom or pan it goes.
enum class Zoom { kWheelIn, kKeysProgrammatic, kValuesProgrammatic };

class ReadoutOnZoom : public ChartExplore, public testing::WithParamInterface<Zoom> {};

TEST_P(ReadoutOnZoom, NeverNamesAPointThatMovedAway) {
  Draw(TwoPasses(), false, core::ChartType::kBars);
  const QPointF at = PixelOf(6) + QPointF(2, -1);
  MoveTo(at);
  ASSERT_FALSE(view.Readout().isEmpty());
  switch (GetParam()) {
    case Zoom::kWheelIn: {
      QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, 480), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(&view, &wheel);
      view.replot();
      const std::optional<core::ChartPoint> point = view.PointAt(at);
      if (!view.Readout().isEmpty()) {
        ASSERT_TRUE(point.has_value());
        EXPECT_TRUE(view.Readout().startsWith(
            QStringLiteral("#%1  ").arg(view.Shown().RecordOfRow(point->row))));
      }
      break;
    }
    case Zoom::kKeysProgrammatic:
      view.xAxis->setRange(3.5, 9.5);
      EXPECT_TRUE(view.Readout().isEmpty());
      break;
    case Zoom::kValuesProgrammatic:
      view.yAxis->setRange(view.yAxis->range().lower, view.yAxis->range().upper / 2);
      EXPECT_TRUE(view.Readout().isEmpty());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Zooms, ReadoutOnZoom,
                         testing::Values(Zoom::kWheelIn, Zoom::kKeysProgrammatic,
                                         Zoom::kValuesProgrammatic));

}  // namespace

namespace {

// Both satellites stay readable: ORVANIX has one colour whatever else is shown and lets PELIKO-5
// show through where it is drawn over it; every legend entry is whole and names the satellite.
struct SatelliteColourCase {
  const char* name;
  core::SatelliteFilter filter;
  bool time_axis;
  bool group;
};

class SatellitesReadable : public ChartExplore,
                           public testing::WithParamInterface<SatelliteColourCase> {};

TEST_P(SatellitesReadable, OneColourPerSatelliteAndWholeLegendEntries) {
  const SatelliteColourCase& c = GetParam();
  f.session.display.satellite_filter = c.filter;
  Draw(TwoPasses(), c.time_axis, core::ChartType::kBars,
       c.group ? std::optional<core::ChannelGroup>(core::ChannelGroup{7, 9, 10}) : std::nullopt);
  ASSERT_GT(view.plottableCount(), 0);
  const QColor orange(230, 120, 0);
  for (int i = 0; i < view.plottableCount(); ++i) {
    auto* bars = qobject_cast<QCPBars*>(view.plottable(i));
    ASSERT_NE(bars, nullptr);
    const QString name = bars->name();
    const QColor colour = bars->brush().color();
    const bool orvanix = name.endsWith(QLatin1String("ORVANIX"));
    // Every entry names its satellite unless both share one series (the classic row chart).
    if (c.filter != core::SatelliteFilter::kBoth || c.time_axis) {
      EXPECT_TRUE(orvanix || name.endsWith(QLatin1String("PELIKO-5"))) << name.toStdString();
    }
    if (orvanix && !c.group) {
      EXPECT_EQ(colour.rgb(), orange.rgb()) << name.toStdString();
    }
    // Drawn over PELIKO-5, ORVANIX lets it show through; alone it needs no transparency.
    const bool over_peliko = orvanix && c.filter == core::SatelliteFilter::kBoth;
    EXPECT_EQ(colour.alpha() < 255, over_peliko) << name.toStdString();
  }
  // Every legend entry lies whole inside the chart.
  view.replot();
  ASSERT_EQ(view.legend->itemCount(), view.plottableCount());
  for (int i = 0; i < view.legend->itemCount(); ++i) {
    QCPAbstractLegendItem* item = view.legend->item(i);
    EXPECT_TRUE(view.rect().contains(item->outerRect())) << i;
    EXPECT_GE(item->outerRect().width(), item->minimumOuterSizeHint().width()) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatellitesReadable,
    testing::Values(
        SatelliteColourCase{"BothOnTime", core::SatelliteFilter::kBoth, true, false},
        SatelliteColourCase{"BothGroupOnTime", core::SatelliteFilter::kBoth, true, true},
        SatelliteColourCase{"OrvanixOnRows", core::SatelliteFilter::kOrvanix, false, false},
        SatelliteColourCase{"OrvanixOnTime", core::SatelliteFilter::kOrvanix, true, false},
        SatelliteColourCase{"OrvanixGroupOnRows", core::SatelliteFilter::kOrvanix, false, true},
        SatelliteColourCase{"PelikoOnRows", core::SatelliteFilter::kPeliko5, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A saved chart carries its title (in the picture, and as the SVG's title), and the chart on
// screen stays as it was.
TEST_F(ChartExplore, SavedChartCarriesItsTitleAndTheScreenStaysAsItWas) {
  Draw(TwoPasses(), true, core::ChartType::kBars);
  const int rows = view.plotLayout()->rowCount();
  const QRect plot = view.axisRect()->rect();
  QTemporaryDir folder;
  const QString title = QStringLiteral("Number Resets - PELIKO-5 and ORVANIX - a span");
  const QString svg = folder.filePath(QStringLiteral("chart.svg"));
  ASSERT_EQ(view.SaveTo(svg, title), "");
  QFile file(svg);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().contains(("<title>" + title + "</title>").toUtf8()));
  // With a title the plot of the picture is lower than without one.
  const QString with = folder.filePath(QStringLiteral("with.png"));
  const QString without = folder.filePath(QStringLiteral("without.png"));
  ASSERT_EQ(view.SaveTo(with, title), "");
  ASSERT_EQ(view.SaveTo(without), "");
  EXPECT_NE(QImage(with), QImage(without));
  EXPECT_EQ(view.plotLayout()->rowCount(), rows);
  EXPECT_EQ(view.axisRect()->rect(), plot);
}

// A chart read from records, through the extremes of blocks of rows, is drawn point for point
// as the same values given by hand, read one by one: on both axes, as bars and as lines, over
// the whole chart and zoomed in.
struct DrawnFromRecordsCase {
  const char* name;
  bool time_axis;
  core::ChartType type;
};

class DrawnFromRecords : public testing::TestWithParam<DrawnFromRecordsCase> {};

// Every point of every plottable of `view`, as (key, value) pairs in order; the value of a gap
// in a line (NaN) reads as the text "gap", so that two drawings compare equal.
std::vector<std::pair<double, std::string>> DrawnPoints(ui::ChartView& view) {
  std::vector<std::pair<double, std::string>> points;
  for (int p = 0; p < view.plottableCount(); ++p) {
    const QCPPlottableInterface1D* data = view.plottable(p)->interface1D();
    for (int i = 0; i < data->dataCount(); ++i) {
      const double value = data->dataMainValue(i);
      points.emplace_back(data->dataMainKey(i), std::isnan(value) ? "gap" : std::to_string(value));
    }
  }
  return points;
}

TEST_P(DrawnFromRecords, AsTheSameValuesGivenByHand) {
  test_support::SessionFixture f;
  std::mt19937 rng(23);
  // Enough rows for a pixel column of the narrow view to hold many whole blocks of rows.
  constexpr int kRecords = 200000;
  for (int i = 0; i < kRecords; ++i) {
    core::TelemetryRecord& record = f.session.records.AppendSlot();
    record.satellite = rng() % 4 == 0 ? core::Satellite::kOrvanix : core::Satellite::kPeliko5;
    char time[40];
    const int second = i % 86400;
    std::snprintf(time, sizeof time, "2022-07-%02d %02d:%02d:%02d.000", 20 + i / 86400,
                  second / 3600, second / 60 % 60, second % 60);
    record.rx_time = time;
    record.values[4] = rng() % 500 + (i == 41234 ? 60000 : 0);  // one spike
  }
  f.session.display.time_axis = GetParam().time_axis;
  f.session.display.chart_style_checked = GetParam().type == core::ChartType::kBars;
  f.session.display.time_axis_bars = GetParam().type == core::ChartType::kBars;
  core::DrawChannelChart(f.session, 4);
  const core::ChartDescription& from_records = f.session.display.chart;
  core::ChartDescription by_hand = from_records;
  std::vector<double> values;
  for (int row = 0; row < by_hand.row_count; ++row) values.push_back(from_records.Value(row, 0));
  by_hand.data = values;
  by_hand.records = nullptr;
  by_hand.revision = from_records.revision + 1;

  ui::ChartView a;
  ui::ChartView b;
  for (ui::ChartView* view : {&a, &b}) view->resize(200, 305);
  a.Render(from_records);
  b.Render(by_hand);
  const auto whole = DrawnPoints(a);
  EXPECT_EQ(whole, DrawnPoints(b));
  EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](const auto& p) {
    return p.second != "gap" && std::stod(p.second) >= 60000;  // the spike
  }));
  // Zoomed in to a stretch whose ends lie inside blocks of rows.
  for (ui::ChartView* view : {&a, &b}) {
    const QCPRange all = view->xAxis->range();
    view->xAxis->setRange(all.lower + all.size() * 0.3137, all.lower + all.size() * 0.7071);
  }
  EXPECT_EQ(DrawnPoints(a), DrawnPoints(b));
}

const DrawnFromRecordsCase kDrawnCases[] = {
    {"RowBars", false, core::ChartType::kBars},
    {"RowLine", false, core::ChartType::kLine},
    {"TimeBars", true, core::ChartType::kBars},
    {"TimeLine", true, core::ChartType::kLine},
};

INSTANTIATE_TEST_SUITE_P(Cases, DrawnFromRecords, testing::ValuesIn(kDrawnCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
