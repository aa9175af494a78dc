// The window's view of the watch: the alarm list (newest first, live and after opening files,
// emptied by an open command), the count of channels out of limits on the status line, and
// the Passes table whose rows take the chart and the navigator to their records.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/reception_time.hpp"
#include "core/record_navigation.hpp"
#include "sources/kiss_format.hpp"
#include "tests/ui/window_fixture.hpp"
#include "ui/chart_view.hpp"
#include "ui/status_bar_view.hpp"

namespace {

constexpr int kBatteryVolt = 7;
constexpr int kObdhTemperature = 0;
constexpr int kAlarmsTab = 2;
constexpr int kPassesTab = 3;

QString Cell(const QTableView* table, int row, int column) {
  return table->model()->index(row, column).data().toString();
}

class WatchViews : public testing::Test {
 protected:
  WatchViews() {
    QFile file(folder.filePath(QStringLiteral("limits.ini")));
    file.open(QIODevice::WriteOnly);
    file.write("Battery Volt = 3300, 3500, 4100, 4300\nOBDH Temperature = , , 20, 40\n");
    file.close();
    conf = "LIMITS=" + file.fileName().toStdString() + "\n";
    f = std::make_unique<ui_test::WindowFixture>(&conf);
    alarms = f->Find<QTableView>(QStringLiteral("AlarmList"));
    passes = f->Find<QTableView>(QStringLiteral("PassTable"));
    tabs = f->Find<QTabBar>(QStringLiteral("SSTab1Strip"));
  }

  QString Status() const { return f->Find<QLineEdit>(QStringLiteral("Text4"))->text(); }
  // The status bar's limits section.
  QString Limits() const {
    return f->Find<ui::StatusSectionLabel>(QStringLiteral("StatusLimits"))->Text();
  }

  QTemporaryDir folder;
  std::string conf;
  std::unique_ptr<ui_test::WindowFixture> f;
  QTableView* alarms = nullptr;
  QTableView* passes = nullptr;
  QTabBar* tabs = nullptr;
};

TEST_F(WatchViews, AlarmListShowsEachLevelChangeNewestFirstAsItArrives) {
  ASSERT_NE(alarms, nullptr);
  EXPECT_EQ(tabs->tabText(kAlarmsTab), QStringLiteral("Alarms"));
  const int volts[] = {4000, 4200, 4400, 4000};
  // Live beacons: one frame after the other, the window drawn after each.
  for (int i = 1; i <= 4; ++i) {
    tools::BeaconFields fields;
    tools::SetChannel(fields, kBatteryVolt, volts[i - 1]);
    f->session.frame_buffer.Store(1, tools::MakeBeacon(fields));
    f->session.current_rx_time = "2022-07-20 10:00:0" + std::to_string(i) + ".000 UTC";
    core::DecodeFrame(f->session);
    f->session.alarms.CatchUp(f->session);
    f->window->RenderFields();
  }
  ASSERT_EQ(alarms->model()->rowCount(), 3);
  EXPECT_EQ(tabs->tabText(kAlarmsTab), QStringLiteral("Alarms (3)"));
  const QStringList newest = {
      "2022-07-20 10:00:04.000 UTC", "PELIKO-5", "Battery Volt", "4000", "red", "normal"};
  for (int c = 0; c < newest.size(); ++c) EXPECT_EQ(Cell(alarms, 0, c), newest[c]) << c;
  EXPECT_EQ(Cell(alarms, 1, 5), QStringLiteral("red"));
  EXPECT_EQ(Cell(alarms, 2, 5), QStringLiteral("yellow"));
  EXPECT_EQ(Cell(alarms, 2, 3), QStringLiteral("4200"));
  // The new level in its colour.
  const QColor red = alarms->model()->index(1, 5).data(Qt::BackgroundRole).value<QColor>();
  EXPECT_EQ(red, QColor(core::kLevelRed.r, core::kLevelRed.g, core::kLevelRed.b));
  EXPECT_EQ(alarms->model()->headerData(0, Qt::Horizontal).toString(),
            QStringLiteral("Time (UTC)"));
}

TEST_F(WatchViews, AlarmListIsFilledByAnOpenAndEmptiedByTheNextOne) {
  const std::string hot = folder.filePath(QStringLiteral("hot.kss")).toStdString();
  const std::string cool = folder.filePath(QStringLiteral("cool.kss")).toStdString();
  for (const auto& [path, temperature] : {std::pair{hot, 45}, std::pair{cool, 10}}) {
    tools::BeaconFields fields;
    tools::SetChannel(fields, kObdhTemperature, temperature);
    tools::SetChannel(fields, kBatteryVolt, 4000);
    const std::vector<std::uint8_t> beacon = tools::MakeBeacon(fields);
    std::string bytes;
    sources::AppendTextTimestampFrame(bytes, "2022-07-20 10:11:12.005 UTC");
    sources::AppendKissFrame(bytes, 0x00, std::string(beacon.begin(), beacon.end()));
    std::ofstream(path, std::ios::binary) << bytes;
  }
  f->window->OpenCommandLineFiles({hot});
  ASSERT_EQ(alarms->model()->rowCount(), 1);
  EXPECT_EQ(Cell(alarms, 0, 2), QStringLiteral("OBDH Temperature"));
  EXPECT_EQ(Cell(alarms, 0, 5), QStringLiteral("red"));
  EXPECT_EQ(Limits(), QStringLiteral("PELIKO-5: 1 out of limits"));

  f->window->OpenCommandLineFiles({cool});
  EXPECT_EQ(alarms->model()->rowCount(), 0);
  EXPECT_EQ(tabs->tabText(kAlarmsTab), QStringLiteral("Alarms"));
  EXPECT_EQ(Limits(), QStringLiteral("PELIKO-5: 0 out of limits"));
}

// An open command empties the alarms first and reads while the window paints, before the list
// is told: the rows it still has must not reach past the alarms there are.
TEST_F(WatchViews, AlarmListPaintedWhileAnOpenReadsShowsNoRowsPastTheAlarms) {
  f->Decode(2, [](tools::BeaconFields& fields, int i) {
    tools::SetChannel(fields, kBatteryVolt, i == 1 ? 4200 : 4400);
  });
  f->session.alarms.CatchUp(f->session);
  f->window->RenderFields();
  tabs->setCurrentIndex(kAlarmsTab);
  ASSERT_EQ(alarms->model()->rowCount(), 2);
  core::ResetRecords(f->session);
  alarms->viewport()->repaint();
  EXPECT_FALSE(alarms->model()->index(0, 0).data().isValid());
  f->window->RenderFields();
  EXPECT_EQ(alarms->model()->rowCount(), 0);
}

TEST_F(WatchViews, StatusBarCountsChannelsOutOfLimitsOfEachSatellite) {
  f->Decode(2, [](tools::BeaconFields& fields, int i) {
    fields.source = i == 1 ? "TK9WMB" : "TK9WMA";
    tools::SetChannel(fields, kBatteryVolt, 4400);    // red
    tools::SetChannel(fields, kObdhTemperature, 25);  // yellow
  });
  f->session.alarms.CatchUp(f->session);
  f->session.display.status_line = "2 beacons";
  f->window->Render();
  EXPECT_EQ(Limits(), QStringLiteral("PELIKO-5: 2 out of limits | ORVANIX: 2 out of limits"));
  EXPECT_EQ(Status(), QStringLiteral("2 beacons"));
}

TEST(WatchViewsWithoutLimits, StatusLineSaysNothingAboutLimits) {
  ui_test::WindowFixture f;
  f.Decode(1, [](tools::BeaconFields& fields, int) { tools::SetChannel(fields, 7, 4400); });
  f.session.alarms.CatchUp(f.session);
  f.session.display.status_line = "1 beacon";
  f.window->Render();
  EXPECT_EQ(f.Find<QLineEdit>(QStringLiteral("Text4"))->text(), QStringLiteral("1 beacon"));
}

TEST_F(WatchViews, ViewMenuShowsAndHidesBothTabs) {
  auto* alarm_item = f->window->findChild<QAction*>(QStringLiteral("MnuAlarmList"));
  auto* passes_item = f->window->findChild<QAction*>(QStringLiteral("MnuPasses"));
  ASSERT_NE(alarm_item, nullptr);
  ASSERT_NE(passes_item, nullptr);
  EXPECT_TRUE(tabs->isTabVisible(kAlarmsTab));
  EXPECT_TRUE(passes_item->isChecked());
  tabs->setCurrentIndex(kAlarmsTab);
  alarm_item->trigger();
  EXPECT_FALSE(tabs->isTabVisible(kAlarmsTab));
  EXPECT_FALSE(alarm_item->isChecked());
  EXPECT_NE(tabs->currentIndex(), kAlarmsTab);  // a hidden tab is not left in front
  EXPECT_FALSE(alarms->isVisible());
  passes_item->trigger();
  EXPECT_FALSE(tabs->isTabVisible(kPassesTab));
  alarm_item->trigger();
  EXPECT_TRUE(tabs->isTabVisible(kAlarmsTab));
  tabs->setCurrentIndex(kAlarmsTab);
  EXPECT_TRUE(alarms->isVisible());
}

void DecodeAt(ui_test::WindowFixture& f, const char* source, const std::string& rx_time,
              int temperature = 10) {
  tools::BeaconFields fields;
  fields.source = source;
  tools::SetChannel(fields, 32, 10);  // Beacon Period
  tools::SetChannel(fields, kBatteryVolt, 4000);
  tools::SetChannel(fields, kObdhTemperature, temperature);
  f.session.frame_buffer.Store(1, tools::MakeBeacon(fields));
  f.session.current_rx_time = rx_time;
  core::DecodeFrame(f.session);
}

void ClickRow(QTableView* table, int row) {
  const QRect cell = table->visualRect(table->model()->index(row, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Two PELIKO-5 passes an hour apart with an ORVANIX beacon in the first: three rows, newest
// first; a click on a pass puts the navigator on its first record and the chart's view over
// its records, on the rows and on the time axis.
TEST_F(WatchViews, PassesTableListsPassesAndAClickShowsOne) {
  DecodeAt(*f, "TK9WMA", "2022-07-20 10:00:00.000 UTC");
  DecodeAt(*f, "TK9WMA", "2022-07-20 10:00:10.000 UTC", 25);  // yellow, then normal again
  DecodeAt(*f, "TK9WMB", "2022-07-20 10:00:15.000 UTC");
  DecodeAt(*f, "TK9WMA", "2022-07-20 10:00:40.000 UTC");
  DecodeAt(*f, "TK9WMA", "2022-07-20 11:00:00.000 UTC");
  DecodeAt(*f, "TK9WMA", "2022-07-20 11:00:10.000 UTC");
  core::SelectChannel(f->session, kBatteryVolt);
  f->window->Render();
  tabs->setCurrentIndex(kPassesTab);
  ASSERT_TRUE(passes->isVisible());
  ASSERT_EQ(passes->model()->rowCount(), 3);
  const QStringList oldest = {
      "PELIKO-5", "2022-07-20 10:00:00", "2022-07-20 10:00:40", "3", "5", "60.0", "0", "2"};
  for (int c = 0; c < oldest.size(); ++c) EXPECT_EQ(Cell(passes, 2, c), oldest[c]) << c;
  EXPECT_EQ(Cell(passes, 1, 0), QStringLiteral("ORVANIX"));
  EXPECT_EQ(Cell(passes, 0, 1), QStringLiteral("2022-07-20 11:00:00"));

  ClickRow(passes, 2);
  EXPECT_EQ(f->session.display.navigator.value, 1);
  ui::ChartView* chart = f->window->Chart();
  EXPECT_DOUBLE_EQ(chart->xAxis->range().lower, 0.5);
  EXPECT_DOUBLE_EQ(chart->xAxis->range().upper, 4.5);

  f->window->MnuTimeAxis_Click(true);
  ClickRow(passes, 0);
  EXPECT_EQ(f->session.display.navigator.value, 5);
  const double start = *core::IsoSeconds("2022-07-20 11:00:00");
  EXPECT_LE(chart->xAxis->range().lower, start);
  EXPECT_GE(chart->xAxis->range().lower, start - 60);
  EXPECT_GE(chart->xAxis->range().upper, start + 10);
  EXPECT_LE(chart->xAxis->range().upper, start + 70);

  // A live beacon extends the open pass.
  DecodeAt(*f, "TK9WMA", "2022-07-20 11:00:20.000 UTC");
  f->window->RenderFields();
  EXPECT_EQ(Cell(passes, 0, 3), QStringLiteral("3"));
}

// A click on an alarm goes to the record that made it; a stale change has none and leaves the
// record shown. The Value column widens to the longest text it shows.
TEST_F(WatchViews, AlarmRowClickGoesToItsRecordAndValuesShowWhole) {
  const int volts[] = {4000, 4200, 4400, 4000, 4000};
  int period_channel = -1;  // "Beacon Period": the stale rule needs one
  for (int c = 0; c < core::kChannelCount; ++c) {
    if (core::kFieldTable[static_cast<std::size_t>(c)].caption == "Beacon Period")
      period_channel = c;
  }
  f->Decode(5, [&](tools::BeaconFields& fields, int i) {
    tools::SetChannel(fields, kBatteryVolt, volts[i - 1]);
    tools::SetChannel(fields, period_channel, 30);
  });
  f->session.alarms.CatchUp(f->session);
  f->window->Render();
  tabs->setCurrentIndex(kAlarmsTab);
  ASSERT_TRUE(alarms->isVisible());
  ASSERT_EQ(alarms->model()->rowCount(), 3);  // records 4, 3 and 2, newest first
  core::SetNavigatorValue(f->session, 5);
  ClickRow(alarms, 2);
  EXPECT_EQ(f->session.display.navigator.value, 2);
  ClickRow(alarms, 0);
  EXPECT_EQ(f->session.display.navigator.value, 4);

  const std::int64_t heard = 1'000'000'000'000;
  f->session.alarms.BeaconHeard(f->session, heard);
  ASSERT_GT(f->session.alarms.CheckStale(heard + 600'000, true), 0u);
  f->window->RenderFields();
  ASSERT_EQ(alarms->model()->rowCount(), 4);
  const QString stale = Cell(alarms, 0, 3);
  ASSERT_TRUE(stale.startsWith(QStringLiteral("no beacon for "))) << stale.toStdString();
  EXPECT_GE(alarms->columnWidth(3), alarms->fontMetrics().horizontalAdvance(stale));
  ClickRow(alarms, 0);
  EXPECT_EQ(f->session.display.navigator.value, 4);
}

// PASS_GAP_MIN sets the gap that ends a pass in the window as in the batch: beacons 10 minutes
// apart are one pass by default and two under a 5-minute gap.
TEST(WatchViewsPassGap, ConfIniGapSplitsThePasses) {
  for (const auto& [conf, passes] :
       {std::pair{std::string(), 1}, std::pair{std::string("PASS_GAP_MIN=5\n"), 2}}) {
    ui_test::WindowFixture f(&conf);
    DecodeAt(f, "TK9WMA", "2022-07-20 10:00:00.000 UTC");
    DecodeAt(f, "TK9WMA", "2022-07-20 10:10:00.000 UTC");
    f.window->Render();
    f.Find<QTabBar>(QStringLiteral("SSTab1Strip"))->setCurrentIndex(kPassesTab);
    EXPECT_EQ(f.Find<QTableView>(QStringLiteral("PassTable"))->model()->rowCount(), passes) << conf;
  }
}

}  // namespace
