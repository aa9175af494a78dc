// Exploring the records in the main window: keys, "Go to", the satellite filter, the time axis,
// a click on the chart, following the newest beacon, and the folders the dialogs remember.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "core/channel_selection.hpp"
#include "tests/ui/window_fixture.hpp"
#include "ui/chart_view.hpp"
#include "ui/recent_folders.hpp"

namespace {

using ui_test::Click;
using ui_test::WindowFixture;

// Record i holds i in channel 4; every third record is ORVANIX's, the others PELIKO-5's.
void FillPass(tools::BeaconFields& fields, int i) {
  tools::SetChannel(fields, 4, i);
  fields.source = i % 3 == 0 ? "TK9WMB" : "TK9WMA";
}

class Explore : public testing::Test {
 protected:
  Explore() {
    fixture.Decode(30, FillPass);
    fixture.window->Option1_Click(4);
  }

  QString Counter() const { return fixture.Find<QLineEdit>(QStringLiteral("Text2"))->text(); }
  QString Field4() const { return fixture.Find<QLineEdit>(QStringLiteral("Text1_4"))->text(); }
  QScrollBar* Navigator() const { return fixture.Find<QScrollBar>(QStringLiteral("HScroll1")); }
  ui::ChartView* Chart() const { return fixture.window->Chart(); }
  QAction* MenuItem(const char* name) const {
    return fixture.window->findChild<QAction*>(QString::fromLatin1(name));
  }

  // A live frame as the live client handles it: decoded, the chart redrawn, the window shown.
  void LiveFrame(int value) {
    tools::BeaconFields fields;
    tools::SetChannel(fields, 4, value);
    fixture.session.frame_buffer.Store(1, tools::MakeBeacon(fields));
    fixture.session.current_rx_time = "2022-07-20 11:00:00.000";
    core::DecodeFrame(fixture.session);
    core::RedrawChart(fixture.session);
    fixture.window->Render();
  }

  WindowFixture fixture;
};

struct KeyCase {
  Qt::Key key;
  int from;
  int to;
};

class NavigationKeys : public Explore, public testing::WithParamInterface<KeyCase> {};

TEST_P(NavigationKeys, MoveTheNavigatorFromTheChartAndFromTheNavigator) {
  for (QWidget* focus : {static_cast<QWidget*>(Chart()), static_cast<QWidget*>(Navigator())}) {
    fixture.window->HScroll1_Change(GetParam().from);
    focus->setFocus();
    QTest::keyClick(focus, GetParam().key);
    EXPECT_EQ(Counter(), QStringLiteral("#%1 / 30").arg(GetParam().to));
    EXPECT_EQ(Field4(), QString::number(GetParam().to));
    EXPECT_EQ(Navigator()->value(), GetParam().to);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NavigationKeys,
                         testing::Values(KeyCase{Qt::Key_Right, 5, 6}, KeyCase{Qt::Key_Left, 5, 4},
                                         KeyCase{Qt::Key_PageDown, 5, 15},
                                         KeyCase{Qt::Key_PageUp, 15, 5},
                                         KeyCase{Qt::Key_Home, 17, 1},
                                         KeyCase{Qt::Key_End, 17, 30}));

TEST_F(Explore, GoToTakesARecordNumberOrATimeAndSaysWhyNot) {
  QAction* go_to = MenuItem("MnuGoTo");
  ASSERT_NE(go_to, nullptr);
  EXPECT_EQ(go_to->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
  QString answer;
  fixture.window->SetGoToQuestion([&answer] { return std::optional<QString>(answer); });
  answer = QStringLiteral("12");
  go_to->trigger();
  EXPECT_EQ(Counter(), QStringLiteral("#12 / 30"));
  answer = QStringLiteral("2022-07-20 10:00:21");  // record i arrived at 10:00:00 + i seconds
  go_to->trigger();
  EXPECT_EQ(Counter(), QStringLiteral("#21 / 30"));
  EXPECT_EQ(Field4(), QStringLiteral("21"));
  answer = QStringLiteral("record twelve");
  go_to->trigger();
  EXPECT_EQ(Counter(), QStringLiteral("#21 / 30"));
  EXPECT_TRUE(fixture.Find<QLineEdit>(QStringLiteral("Text4"))->text().startsWith("Go to: "));
}

struct ZoomedGoToCase {
  const char* name;
  bool time_axis;
  const char* answer;  // what the operator asks for
  int record;          // the record it names
};

class ZoomedGoTo : public Explore, public testing::WithParamInterface<ZoomedGoToCase> {};

// Go to on a zoomed chart moved the counter, but the chart kept showing other records.
TEST_P(ZoomedGoTo, BringsTheRecordIntoViewKeepingTheZoomWidth) {
  const ZoomedGoToCase& c = GetParam();
  if (c.time_axis) MenuItem("MnuTimeAxis")->trigger();
  Chart()->replot();
  const QCPRange all = Chart()->xAxis->range();
  // The first fifth of the records in view.
  const QCPRange zoomed(all.lower, all.lower + all.size() / 5);
  Chart()->xAxis->setRange(zoomed);
  QString answer = QString::fromLatin1(c.answer);
  fixture.window->SetGoToQuestion([&answer] { return std::optional<QString>(answer); });
  MenuItem("MnuGoTo")->trigger();
  ASSERT_EQ(Counter(), QStringLiteral("#%1 / 30").arg(c.record));
  const std::optional<double> cursor = Chart()->CursorKey();
  ASSERT_TRUE(cursor.has_value());
  const QCPRange view = Chart()->xAxis->range();
  EXPECT_FALSE(zoomed.contains(*cursor));  // the record lay outside the zoom
  EXPECT_TRUE(view.contains(*cursor)) << view.lower << " " << *cursor << " " << view.upper;
  EXPECT_NEAR(view.size(), zoomed.size(), 1e-6 * zoomed.size());
  // A record in view leaves the view where it is.
  answer = QString::number(c.record - 1);
  MenuItem("MnuGoTo")->trigger();
  EXPECT_EQ(Chart()->xAxis->range(), view);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoomedGoTo,
                         testing::Values(ZoomedGoToCase{"RowAxis", false, "20", 20},
                                         // the last record: the view stops at the records' end
                                         ZoomedGoToCase{"RowAxisLast", false, "30", 30},
                                         ZoomedGoToCase{"TimeAxis", true, "2022-07-20 10:00:22",
                                                        22}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Explore, SatelliteChoiceFiltersChartAndNavigator) {
  const std::pair<const char*, int> choices[] = {
      {"MnuSatellites_1", 20}, {"MnuSatellites_2", 10}, {"MnuSatellites_0", 30}};
  for (const auto& [name, rows] : choices) {
    MenuItem(name)->trigger();
    EXPECT_TRUE(MenuItem(name)->isChecked());
    EXPECT_EQ(Chart()->Shown().row_count, rows) << name;
    EXPECT_EQ(Chart()->plottable(0)->interface1D()->dataCount(), rows) << name;
  }
  MenuItem("MnuSatellites_2")->trigger();  // ORVANIX: records 3, 6, ..., 30
  fixture.window->HScroll1_Change(3);
  Chart()->setFocus();
  QTest::keyClick(Chart(), Qt::Key_Right);
  EXPECT_EQ(Counter(), QStringLiteral("#6 / 30"));
  fixture.window->HScroll1_Change(7);  // the scroll bar onto a PELIKO-5 record moves on
  EXPECT_EQ(Counter(), QStringLiteral("#9 / 30"));
}

TEST_F(Explore, TimeAxisCommandRedrawsOverTimeAndBack) {
  QAction* time_axis = MenuItem("MnuTimeAxis");
  time_axis->trigger();
  EXPECT_TRUE(Chart()->Shown().time_axis);
  // Labelled by reception times (of one day), not by rows.
  QVector<double> ticks;
  QVector<QString> labels;
  Chart()->xAxis->ticker()->generate(Chart()->xAxis->range(), QLocale::c(), QLatin1Char('g'), 6,
                                     ticks, nullptr, &labels);
  ASSERT_FALSE(labels.isEmpty());
  for (const QString& label : labels) {
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(label).hasMatch())
        << label.toStdString();
  }
  EXPECT_EQ(Chart()->plottableCount(), 2);  // PELIKO-5 and ORVANIX
  EXPECT_EQ(Counter(), QStringLiteral("#1 / 30"));
  time_axis->trigger();
  EXPECT_FALSE(Chart()->Shown().time_axis);
  EXPECT_EQ(Chart()->plottableCount(), 1);
}

TEST_F(Explore, ClickOnTheChartShowsThatRecord) {
  Chart()->replot();
  const core::ChartDescription& chart = Chart()->Shown();
  const QPointF at(Chart()->xAxis->coordToPixel(17),
                   Chart()->yAxis->coordToPixel(chart.Value(16, 0)));
  QTest::mouseClick(Chart(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
  EXPECT_EQ(Counter(), QStringLiteral("#17 / 30"));
  EXPECT_EQ(Field4(), QStringLiteral("17"));
}

// A double-click shows everything again and nothing else: the record shown stays.
TEST_F(Explore, DoubleClickOnTheChartOnlyResetsTheView) {
  fixture.window->HScroll1_Change(5);
  Chart()->xAxis->setRange(10.5, 25.5);
  Chart()->replot();
  const core::ChartDescription& chart = Chart()->Shown();
  const QPointF at(Chart()->xAxis->coordToPixel(17),
                   Chart()->yAxis->coordToPixel(chart.Value(16, 0)));
  // What a window system delivers: press, release (a click), the double-click, release.
  const QPointF global = Chart()->mapToGlobal(at);
  const std::pair<QEvent::Type, Qt::MouseButtons> events[] = {
      {QEvent::MouseButtonPress, Qt::LeftButton},
      {QEvent::MouseButtonRelease, Qt::NoButton},
      {QEvent::MouseButtonDblClick, Qt::LeftButton},
      {QEvent::MouseButtonRelease, Qt::NoButton}};
  for (const auto& [type, buttons] : events) {
    QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(Chart(), &event);
  }
  EXPECT_EQ(Counter(), QStringLiteral("#5 / 30"));
  EXPECT_EQ(Field4(), QStringLiteral("5"));
  EXPECT_EQ(Chart()->xAxis->range(), Chart()->KeyLimits());
}

TEST_F(Explore, FollowNewestIsOnWithTheTcpClientAndEndsWhenTheOperatorMovesAway) {
  QAction* follow = MenuItem("MnuFollowNewest");
  EXPECT_FALSE(follow->isChecked());
  Click(fixture.Find<QCheckBox>(QStringLiteral("Check5")));
  EXPECT_TRUE(follow->isChecked());
  LiveFrame(101);
  EXPECT_EQ(Counter(), QStringLiteral("#31 / 31"));
  EXPECT_EQ(Field4(), QStringLiteral("101"));
  LiveFrame(102);
  EXPECT_EQ(Counter(), QStringLiteral("#32 / 32"));

  Chart()->setFocus();
  QTest::keyClick(Chart(), Qt::Key_Left);
  EXPECT_FALSE(follow->isChecked());
  LiveFrame(103);
  EXPECT_EQ(Counter(), QStringLiteral("#31 / 33"));

  follow->trigger();
  EXPECT_EQ(Counter(), QStringLiteral("#33 / 33"));
  EXPECT_EQ(Field4(), QStringLiteral("103"));
  Click(fixture.Find<QCheckBox>(QStringLiteral("Check5")));
  EXPECT_FALSE(follow->isChecked());
}

TEST(RecentFolders, DialogsStartInTheFolderUsedLastKeptInTheUsersSettings) {
  QTemporaryDir settings;
  QTemporaryDir data;
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  EXPECT_EQ(ui::LastFolder(QStringLiteral("open")), QString());
  QDir(data.path()).mkdir(QStringLiteral("passes"));
  ui::RememberFolder(QStringLiteral("open"), data.filePath(QStringLiteral("passes/a.kss")));
  EXPECT_EQ(ui::LastFolder(QStringLiteral("open")), data.filePath(QStringLiteral("passes")));
  EXPECT_EQ(ui::LastFolder(QStringLiteral("save")), QString());  // each kind its own
  // Kept under the user's settings folder, not beside conf.ini.
  EXPECT_TRUE(QFile::exists(settings.filePath(QStringLiteral("tlm-decoder/folders.ini"))));
  QDir(data.filePath(QStringLiteral("passes"))).removeRecursively();
  EXPECT_EQ(ui::LastFolder(QStringLiteral("open")), QString());  // gone: the dialog's own choice
}

}  // namespace
