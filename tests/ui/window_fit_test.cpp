// The main window on screens of any size: resizable down to a minimum that fits a 1366 x 768
// laptop and an 800 x 600 desktop (1600 x 1200 at 2x), the client area scrolling below its own
// minimum, the chart taking the extra room and keeping a usable plot, the split between the tabs
// and the chart, the record counter as wide as its text, and the size, position and split
// remembered for the next start.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <string>

#include "core/record_navigation.hpp"
#include "tests/ui/window_fixture.hpp"
#include "ui/chart_view.hpp"
#include "ui/split_handle.hpp"
#include "ui/window_layout.hpp"

namespace {

using ui_test::WindowFixture;

QRect InClient(const WindowFixture& f, const char* name) {
  auto* widget = f.Find<QWidget>(QString::fromLatin1(name));
  return QRect(widget->mapTo(f.window->ClientArea(), QPoint(0, 0)), widget->size());
}

void ForgetPlacement() {
  QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tlm-decoder"),
            QStringLiteral("window"))
      .clear();
}

struct ScreenCase {
  const char* name;
  int width, height;  // the screen, in the window's pixels (2x scaling halves them)
};

class WindowOnScreen : public testing::TestWithParam<ScreenCase> {
 protected:
  void SetUp() override { ForgetPlacement(); }
};

// Whatever the size the window is given from its minimum up, every control lies inside the
// client area, none overlaps the next row, and the chart gets the height that is left; where the
// window is lower than the client area's minimum, the client area keeps it and scrolls.
TEST_P(WindowOnScreen, EveryControlFitsAndTheChartTakesTheRoom) {
  WindowFixture f;
  const ScreenCase& screen = GetParam();
  // The title bar and a panel take up to 80 pixels of the screen.
  const QSize room(screen.width, screen.height - 80);
  ASSERT_LE(f.window->minimumSize().width(), room.width());
  ASSERT_LE(f.window->minimumSize().height(), room.height());
  f.window->resize(room.expandedTo(f.window->minimumSize()));
  QCoreApplication::processEvents();
  const QRect client = f.window->ClientArea()->rect();
  const QSize view = f.Find<QScrollArea>(QStringLiteral("ClientView"))->viewport()->size();
  EXPECT_EQ(client.width(), view.width());
  EXPECT_EQ(client.height(), std::max(view.height(), ui::kMinClientHeight));
  // The status bar below the client area's view, on every screen.
  EXPECT_TRUE(f.window->statusBar()->isVisible());
  for (const char* name : {"Check5", "Label5", "SSTab1", "Label7", "Label3", "Label4", "Frame1",
                           "Command1", "Text4", "Text2", "HScroll1"}) {
    EXPECT_TRUE(client.contains(InClient(f, name))) << name;
  }
  EXPECT_LT(InClient(f, "SSTab1").bottom(), InClient(f, "Label7").top());
  EXPECT_LT(InClient(f, "Label4").bottom(), InClient(f, "Frame1").top());
  EXPECT_LT(InClient(f, "Frame1").bottom(), InClient(f, "Text4").top());
  EXPECT_LT(InClient(f, "Text4").right(), InClient(f, "Text2").left());
  EXPECT_LT(InClient(f, "Text2").right(), InClient(f, "HScroll1").left());
  // The value grid stays whole; the chart has the rest, its frame around it.
  EXPECT_TRUE(InClient(f, "SSTab1").contains(InClient(f, "Frame2")));
  EXPECT_TRUE(InClient(f, "SSTab1").contains(InClient(f, "Frame4")));
  EXPECT_LT(InClient(f, "Frame2").bottom(), InClient(f, "Frame4").top());
  const QRect chart = InClient(f, "MSChart1");
  EXPECT_TRUE(InClient(f, "Frame1").contains(chart));
  EXPECT_EQ(InClient(f, "Frame1").height() - chart.height(), 329 - 305);
  EXPECT_EQ(InClient(f, "Frame1").width() - chart.width(), 721 - 705);
  EXPECT_EQ(InClient(f, "Frame1").right(), client.right() - 8);
  EXPECT_EQ(InClient(f, "HScroll1").bottom(), client.bottom() - 8);
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowOnScreen,
                         testing::Values(ScreenCase{"Laptop1366x768", 1366, 768},
                                         ScreenCase{"Screen1600x1200At2x", 800, 600},
                                         ScreenCase{"Screen1920x1080", 1920, 1080},
                                         ScreenCase{"Screen3840x2160", 3840, 2160}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WindowSplit, DraggingTheHandleMovesHeightBetweenTabsAndChartWithinTheirMinimums) {
  ForgetPlacement();
  WindowFixture f;
  f.window->resize(1000, 900);
  QCoreApplication::processEvents();
  auto* handle = f.Find<ui::SplitHandle>(QStringLiteral("SplitHandle"));
  ASSERT_NE(handle, nullptr);
  const int tabs = InClient(f, "SSTab1").height();
  const int chart = InClient(f, "Frame1").height();
  const auto drag = [&](int dy) {
    const QPointF from = handle->rect().center();
    const QPointF to = from + QPointF(0, dy);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(from) + QPointF(0, dy),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(from) + QPointF(0, dy),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
  };
  drag(60);
  EXPECT_EQ(InClient(f, "SSTab1").height(), tabs + 60);
  EXPECT_EQ(InClient(f, "Frame1").height(), chart - 60);
  // The frame log grows with the tabs.
  EXPECT_EQ(InClient(f, "Text5").bottom(), InClient(f, "SSTab1").bottom() - 8);
  drag(5000);
  EXPECT_EQ(InClient(f, "Frame1").height(), ui::kMinChartHeight);
  drag(-5000);
  // The tabs keep the value grid and the message frame whole.
  EXPECT_EQ(InClient(f, "SSTab1").height(), 321);
  EXPECT_TRUE(InClient(f, "SSTab1").contains(InClient(f, "Frame4")));
}

struct ChartCase {
  const char* name;
  bool time_axis;
  bool both_satellites;
};

class ChartAtTheLeastSize : public testing::TestWithParam<ChartCase> {};

// The window at its least size, 300 records charted: the client area scrolls, and the plot keeps
// 120 pixels inside its axes whatever the legend and the labels take, its value labels apart.
TEST_P(ChartAtTheLeastSize, ThePlotStaysUsableAndItsLabelsApart) {
  ForgetPlacement();
  WindowFixture f;
  const ChartCase& c = GetParam();
  f.window->resize(f.window->minimumSize());
  f.Decode(300, [&](tools::BeaconFields& fields, int i) {
    fields.source = c.both_satellites && i % 2 == 0 ? "TK9WMB" : "TK9WMA";
    tools::SetChannel(fields, 7, 3600 + (i * 37) % 600);
  });
  f.window->Option1_Click(7);
  f.window->MnuTimeAxis_Click(c.time_axis);
  QCoreApplication::processEvents();
  ui::ChartView* chart = f.window->Chart();
  chart->replot();
  EXPECT_EQ(InClient(f, "Frame1").height(), ui::kMinChartHeight);
  EXPECT_GE(chart->axisRect()->height(), 120);
  const QVector<double> ticks = chart->yAxis->tickVector();
  ASSERT_GE(ticks.size(), 2);
  const int label = QFontMetrics(chart->yAxis->tickLabelFont()).height();
  for (qsizetype i = 1; i < ticks.size(); ++i) {
    EXPECT_GE(
        std::abs(chart->yAxis->coordToPixel(ticks[i]) - chart->yAxis->coordToPixel(ticks[i - 1])),
        label)
        << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Charts, ChartAtTheLeastSize,
                         testing::Values(ChartCase{"RowAxisOneSatellite", false, false},
                                         ChartCase{"RowAxisBothSatellites", false, true},
                                         ChartCase{"TimeAxisBothSatellites", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TickCase {
  int plot_pixels;
  int label_pixels;
  int ticks;
};

class ValueTicks : public testing::TestWithParam<TickCase> {};

// The classic five on a plot of the classic size; fewer on a low plot, never none.
TEST_P(ValueTicks, FollowThePlotHeight) {
  const TickCase& c = GetParam();
  EXPECT_EQ(ui::ValueTickCount(c.plot_pixels, c.label_pixels), c.ticks);
}

INSTANTIATE_TEST_SUITE_P(Heights, ValueTicks,
                         testing::Values(TickCase{250, 14, 5}, TickCase{1000, 14, 5},
                                         TickCase{168, 14, 4}, TickCase{126, 14, 3},
                                         TickCase{84, 14, 2}, TickCase{41, 14, 1},
                                         TickCase{25, 14, 1}, TickCase{0, 14, 1},
                                         TickCase{250, 28, 2}));

TEST(WindowPlacement, SizeAndSplitAreRememberedForTheNextWindow) {
  ForgetPlacement();
  QSize size;
  int tabs = 0;
  {
    WindowFixture f;
    f.window->resize(1111, 888);
    QCoreApplication::processEvents();
    size = f.window->size();
    tabs = InClient(f, "SSTab1").height();
    f.window->close();
  }
  WindowFixture again;
  EXPECT_EQ(again.window->size(), size);
  EXPECT_EQ(InClient(again, "SSTab1").height(), tabs);
  ForgetPlacement();
}

// "#1000000 / 1000000" and beyond show whole: the counter grows to the left into the status line.
class CounterText : public testing::TestWithParam<int> {};

TEST_P(CounterText, FitsItsField) {
  ForgetPlacement();
  WindowFixture f;
  const int count = GetParam();
  f.session.display.navigator = {1, count, count};
  f.session.display.record_counter = core::RecordCounterText(count, count, count);
  f.window->RenderFields();
  auto* counter = f.Find<QLineEdit>(QStringLiteral("Text2"));
  const QString text = counter->text();
  EXPECT_EQ(text, QString::fromStdString(f.session.display.record_counter));
  // A frameless line edit keeps 2 pixels beside its text on each side.
  EXPECT_LE(counter->fontMetrics().horizontalAdvance(text) + 4, counter->width()) << count;
  EXPECT_LT(InClient(f, "Text4").right(), InClient(f, "Text2").left());
  // Its right edge stays where it always was, 7 pixels before the navigator.
  EXPECT_EQ(InClient(f, "Text2").x() + InClient(f, "Text2").width() + 7,
            InClient(f, "HScroll1").left());
}

INSTANTIATE_TEST_SUITE_P(Counts, CounterText, testing::Values(300, 99999, 1000000, 123456789));

}  // namespace
