// The main window at work: start-up with conf.ini, channel selection, navigation, charts, the
// hooks of other areas, the about window and the end of the program.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "core/channel_selection.hpp"
#include "core/rgb.hpp"
#include "tests/ui/window_fixture.hpp"
#include "ui/chart_view.hpp"
#include "ui/classic_frame.hpp"
#include "ui/file_dialog.hpp"
#include "ui/info_window.hpp"

namespace {

using ui_test::Click;
using ui_test::WindowFixture;

// The selected channel's field: pale blue (it was a pale yellow, which read as a yellow level).
const QColor kHighlight(204, 228, 255);
const QColor kWhite(255, 255, 255);

// The selection's colour is of another hue than every level's colour, so that a selected field
// is never taken for one out of its limits.
TEST(SelectionColour, IsApartFromEveryLevelColour) {
  const QColor selected(core::kSelectedField.r, core::kSelectedField.g, core::kSelectedField.b);
  EXPECT_EQ(selected, kHighlight);
  for (const core::Rgb& level : {core::kLevelYellow, core::kLevelRed}) {
    const int hue = QColor(level.r, level.g, level.b).hue();
    const int apart = std::abs(selected.hue() - hue);
    EXPECT_GE(std::min(apart, 360 - apart), 90) << hue;
  }
}

// Record i holds i in channel 4 and 20 * i, 40 * i, 60 * i mV in the battery group 7, 9, 10.
void FillBattery(tools::BeaconFields& fields, int i) {
  tools::SetChannel(fields, 4, i);
  tools::SetChannel(fields, 7, 20 * i);
  tools::SetChannel(fields, 9, 40 * i);
  tools::SetChannel(fields, 10, 60 * i);
}

class Window : public testing::Test {
 protected:
  QWidget* Control(const char* name) const {
    QWidget* widget = fixture.Find<QWidget>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QRadioButton* Button(int n) const {
    return fixture.Find<QRadioButton>(QStringLiteral("Option1_%1").arg(n));
  }
  QLineEdit* Field(int n) const {
    return fixture.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(n));
  }
  QString Counter() const { return fixture.Find<QLineEdit>(QStringLiteral("Text2"))->text(); }
  QScrollBar* Navigator() const { return fixture.Find<QScrollBar>(QStringLiteral("HScroll1")); }
  QString ChartCaption() const {
    return fixture.Find<ui::ClassicFrame>(QStringLiteral("Frame1"))->Caption();
  }
  ui::ChartView& Chart() const { return *fixture.window->Chart(); }
  QAction* MenuItem(const char* name) const {
    return fixture.window->findChild<QAction*>(QString::fromLatin1(name));
  }

  WindowFixture fixture;
};

TEST_F(Window, ClickOnAChannelHighlightsItTitlesTheChartAndDrawsIt) {
  fixture.Decode(40, FillBattery);
  Click(Button(7));
  EXPECT_TRUE(Button(7)->isChecked());
  EXPECT_FALSE(Button(0)->isChecked());
  for (int n = 0; n < core::kChannelCount; ++n) {
    EXPECT_EQ(Field(n)->palette().color(QPalette::Base), n == 7 ? kHighlight : kWhite) << n;
  }
  EXPECT_EQ(ChartCaption(), QStringLiteral("Battery Volt (mV)"));
  EXPECT_EQ(Counter(), QStringLiteral("#1 / 40"));
  ASSERT_EQ(Chart().plottableCount(), 1);
  EXPECT_EQ(Chart().plottable(0)->interface1D()->dataCount(), 40);
  EXPECT_EQ(Chart().plottable(0)->name(), QStringLiteral("Battery Volt"));
}

TEST_F(Window, CaptionWithoutUnitIsTheCaptionAlone) {
  Click(Button(1));
  EXPECT_EQ(ChartCaption(), QStringLiteral("Satellite Mode"));
}

TEST_F(Window, ChannelInTheMessageFrameClearsTheGridsButton) {
  Click(Button(33));
  EXPECT_TRUE(Button(33)->isChecked());
  EXPECT_FALSE(Button(0)->isChecked());
  EXPECT_EQ(Field(33)->palette().color(QPalette::Base), kHighlight);
  Click(Button(2));
  EXPECT_FALSE(Button(33)->isChecked());
  EXPECT_EQ(fixture.session.selected_channel, 2);
}

TEST_F(Window, NavigatorShowsItsRecordAndAChannelClickKeepsIt) {
  fixture.Decode(40, FillBattery);
  Navigator()->setValue(7);
  EXPECT_EQ(Counter(), QStringLiteral("#7 / 40"));
  EXPECT_EQ(Field(4)->text(), QStringLiteral("7"));
  Click(Button(4));
  EXPECT_EQ(Counter(), QStringLiteral("#7 / 40"));
  EXPECT_EQ(Field(4)->text(), QStringLiteral("7"));
  Navigator()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Counter(), QStringLiteral("#8 / 40"));
  EXPECT_EQ(Field(4)->text(), QStringLiteral("8"));
  Navigator()->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(Field(4)->text(), QStringLiteral("7"));
}

TEST_F(Window, WithoutRecordsAChannelClickSetsAZeroMaximumAndAnEmptyChartOfTheChannel) {
  Click(Button(5));
  EXPECT_EQ(ChartCaption(), QStringLiteral("Number Errors"));
  EXPECT_EQ(Counter(), QStringLiteral("no records"));
  // Minimum 1 above maximum 0: the bar spans both and keeps the position.
  EXPECT_EQ(Navigator()->minimum(), 0);
  EXPECT_EQ(Navigator()->maximum(), 1);
  EXPECT_EQ(Navigator()->value(), 1);
  // The caption names what is drawn below it: channel 5, with nothing to plot.
  EXPECT_EQ(Chart().plottableCount(), 0);
  EXPECT_EQ(Chart().Shown().legends[0], "Number Errors");
}

// An open command that finds no beacon shows an empty window, not the file before under the
// new name; the exports then have nothing to write and are disabled.
TEST_F(Window, OpeningAFileWithoutBeaconsClearsEverythingOfTheFileBefore) {
  fixture.Decode(12, FillBattery);
  Click(Button(7));
  const std::string empty = fixture.folder.filePath(QStringLiteral("empty.kss")).toStdString();
  QFile(QString::fromStdString(empty)).open(QIODevice::WriteOnly);
  const std::string missing = fixture.folder.filePath(QStringLiteral("gone.kss")).toStdString();
  fixture.window->SetOpenDialog([&](const QString&) {
    return sources::DialogOutcome{sources::DialogOutcome::Kind::kChosen,
                                  fixture.folder.path().toStdString() + std::string(1, '\0') +
                                      "empty.kss" + std::string(1, '\0') + "gone.kss"};
  });
  MenuItem("MnuOpenKISSFile")->trigger();

  EXPECT_EQ(Chart().plottableCount(), 0);
  EXPECT_EQ(Chart().Shown().row_count, 0);
  EXPECT_EQ(ChartCaption(), QStringLiteral("OBDH Temperature (C)"));
  for (const char* label : {"Label3", "Label4", "Label5", "Label6", "Label7"}) {
    EXPECT_TRUE(fixture.Find<QLabel>(QString::fromLatin1(label))->text().isEmpty()) << label;
  }
  for (int n = 0; n < core::kChannelCount; ++n) EXPECT_TRUE(Field(n)->text().isEmpty()) << n;
  EXPECT_EQ(Counter(), QStringLiteral("no records"));
  EXPECT_EQ(fixture.Find<QLineEdit>(QStringLiteral("Text4"))->text().toStdString(),
            "in all 0 beacons decoded, 0 frames skipped; " + empty +
                ": 0 beacons decoded, 0 frames skipped; cannot read " + missing +
                ": No such file or directory");
  for (const char* item : {"WriteCSVFile", "WriteJSONFile", "WriteTLMFile"}) {
    EXPECT_FALSE(MenuItem(item)->isEnabled()) << item;
  }
}

TEST_F(Window, ExportsAreEnabledOnlyWhileRecordsAreHeld) {
  const char* const items[] = {"WriteCSVFile", "WriteJSONFile", "WriteTLMFile"};
  for (const char* item : items) EXPECT_FALSE(MenuItem(item)->isEnabled()) << item;
  fixture.Decode(1, FillBattery);
  for (const char* item : items) EXPECT_TRUE(MenuItem(item)->isEnabled()) << item;
}

TEST_F(Window, ValueFieldsShowTheirWholeTextInATooltip) {
  fixture.Decode(1, [](tools::BeaconFields& fields, int) { tools::SetChannel(fields, 4, 12345); });
  Click(Button(4));
  ASSERT_EQ(Field(4)->text(), QStringLiteral("12345"));
  for (int n = 0; n < core::kChannelCount; ++n) EXPECT_EQ(Field(n)->toolTip(), Field(n)->text());
}

// A frame arriving between the operator's Shift press and click must not use up the press.
TEST_F(Window, ShiftPressedBeforeFramesArriveStillDrawsTheGroup) {
  fixture.Decode(5, FillBattery);
  QTest::keyPress(fixture.window.get(), Qt::Key_Shift);
  for (int i = 0; i < 3; ++i) {
    fixture.Decode(1, FillBattery);
    core::RedrawChart(fixture.session);
    fixture.window->Render();
  }
  Click(Button(9), Qt::LeftButton, Qt::ShiftModifier);
  QTest::keyRelease(fixture.window.get(), Qt::Key_Shift);
  ASSERT_EQ(Chart().plottableCount(), 3);
  EXPECT_EQ(Chart().plottable(0)->name(), QStringLiteral("Battery Volt"));
  EXPECT_EQ(Chart().Shown().row_count, 8);
}

TEST_F(Window, ShiftPressedBeforeAClickDrawsTheGroupOnce) {
  fixture.Decode(40, FillBattery);
  QTest::keyPress(fixture.window.get(), Qt::Key_Shift);
  Click(Button(9), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(ChartCaption(), QStringLiteral("Min Bat Volt (mV)"));
  ASSERT_EQ(Chart().plottableCount(), 3);
  const QString legends[] = {"Battery Volt", "Min Bat Volt", "Max Bat Volt"};
  const QColor colours[] = {{70, 130, 180}, {34, 139, 34}, {176, 48, 96}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Chart().plottable(k)->name(), legends[k]);
    EXPECT_EQ(Chart().plottable(k)->brush().color(), colours[k]);
  }
  EXPECT_DOUBLE_EQ(Chart().Shown().Value(39, 2), 2400);  // Max Bat Volt of record 40
  // Still held, but already reported: the next choice draws its channel alone.
  Click(Button(10), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Chart().plottableCount(), 1);
  QTest::keyRelease(fixture.window.get(), Qt::Key_Shift);
}

TEST_F(Window, RightButtonHeldDrawsTheGroupInItsOwnOrder) {
  fixture.Decode(12, FillBattery);
  QTest::mousePress(Control("Label3"), Qt::RightButton);
  Click(Button(16));
  QTest::mouseRelease(Control("Label3"), Qt::RightButton);
  ASSERT_EQ(Chart().plottableCount(), 3);
  EXPECT_EQ(Chart().plottable(0)->name(), QStringLiteral("OBDH Curr"));
  EXPECT_EQ(Chart().plottable(1)->name(), QStringLiteral("EPS Curr"));
  EXPECT_EQ(Chart().plottable(2)->name(), QStringLiteral("TTC PA Curr"));
}

TEST_F(Window, GroupModifierOnAChannelOutsideTheGroupsKeepsTheChart) {
  fixture.Decode(12, FillBattery);
  Click(Button(4));
  const int rebuilds = Chart().Rebuilds();
  QTest::keyPress(fixture.window.get(), Qt::Key_Shift);
  Click(Button(0), Qt::LeftButton, Qt::ShiftModifier);
  QTest::keyRelease(fixture.window.get(), Qt::Key_Shift);
  EXPECT_EQ(Chart().Rebuilds(), rebuilds);
  EXPECT_EQ(Chart().plottable(0)->name(), QStringLiteral("Number Resets"));
  EXPECT_EQ(ChartCaption(), QStringLiteral("Number Resets"));  // the chart still shown
  EXPECT_EQ(Field(0)->palette().color(QPalette::Base), kHighlight);
}

TEST_F(Window, ChartStyleBoxSwitchesBetweenBarsAndLineAndReplacesAGroup) {
  fixture.Decode(20, FillBattery);
  QTest::keyPress(fixture.window.get(), Qt::Key_Shift);
  Click(Button(7), Qt::LeftButton, Qt::ShiftModifier);
  QTest::keyRelease(fixture.window.get(), Qt::Key_Shift);
  ASSERT_EQ(Chart().plottableCount(), 3);
  auto* style_box = fixture.Find<QCheckBox>(QStringLiteral("Check1"));
  Click(style_box);
  EXPECT_FALSE(style_box->isChecked());
  ASSERT_EQ(Chart().graphCount(), 1);
  EXPECT_EQ(Chart().plottableCount(), 1);
  EXPECT_DOUBLE_EQ(Chart().graph(0)->pen().widthF(), 2.0);  // 30 twips
  Click(style_box);
  EXPECT_TRUE(style_box->isChecked());
  ASSERT_EQ(Chart().plottableCount(), 1);
  EXPECT_NE(qobject_cast<QCPBars*>(Chart().plottable(0)), nullptr);
}

TEST_F(Window, EditedValueFieldsGoBackIntoTheModel) {
  fixture.Decode(3, FillBattery);
  QLineEdit* field = Field(11);
  field->clear();
  QTest::keyClicks(field, "4711");
  EXPECT_EQ(fixture.session.display.value_fields[11], "4711");
  fixture.window->Render();
  EXPECT_EQ(field->text(), QStringLiteral("4711"));
}

TEST_F(Window, LastBeaconsTextsAndTimestampsAreShown) {
  fixture.Decode(2, [](tools::BeaconFields& fields, int) { fields.message = "CQ de orbit"; });
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label6"))->text(), QStringLiteral("CQ de orbit"));
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label7"))->text(), QStringLiteral("PELIKO-5"));
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label5"))->text(),
            QStringLiteral("TK9WMA->R2QVN"));
  Navigator()->setValue(2);
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label4"))->text(),
            QStringLiteral("RX Timestamp: 2022-07-20 10:00:02.000 UTC"));
}

TEST_F(Window, StateTimerTicksEverySecondAndShowsTheSocketState) {
  EXPECT_TRUE(fixture.window->StateTimer().isActive());
  EXPECT_EQ(fixture.window->StateTimer().interval(), 1000);
  fixture.window->Timer1_Timer();
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label2"))->text(), QStringLiteral("Closed"));
  EXPECT_EQ(Control("Shape10")->palette().color(QPalette::Window), QColor(192, 192, 192));
  fixture.window->Hooks().socket_state = [] { return 7; };
  fixture.window->Timer1_Timer();
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label2"))->text(), QStringLiteral("Connected"));
  EXPECT_EQ(Control("Shape10")->palette().color(QPalette::Window), QColor(0, 255, 0));
}

TEST_F(Window, CommandsOfOtherAreasRunTheirHooksAndTheWindowFollows) {
  fixture.Decode(1, FillBattery);  // the exports need a record to be enabled
  std::vector<std::string> ran;
  ui::Form1Hooks& hooks = fixture.window->Hooks();
  hooks.write_csv_file = [&] { ran.push_back("csv"); };
  hooks.write_jsonl_file = [&] { ran.push_back("jsonl"); };
  hooks.write_tlm_file = [&] { ran.push_back("tlm"); };
  hooks.screenshot_click = [&] {
    ran.push_back("screenshot");
    fixture.session.display.status_line = "saved";
  };
  hooks.tcp_client_click = [&] {
    ran.push_back(fixture.session.display.tcp_client_checked ? "connect" : "disconnect");
  };
  hooks.socket_data_arrival = [&] { ran.push_back("data"); };
  MenuItem("WriteCSVFile")->trigger();
  MenuItem("WriteJSONFile")->trigger();
  MenuItem("WriteTLMFile")->trigger();
  Click(Control("Command1"));
  EXPECT_EQ(fixture.Find<QLineEdit>(QStringLiteral("Text4"))->text(), QStringLiteral("saved"));
  Click(Control("Check5"));
  // Connecting says where the captures will go (the portable program folder here).
  EXPECT_EQ(fixture.Find<QLineEdit>(QStringLiteral("Text4"))->text(),
            QStringLiteral("captures go to ") + fixture.folder.path() + QStringLiteral("/"));
  Click(Control("Check5"));
  fixture.window->KissSocket_DataArrival();
  EXPECT_EQ(ran, (std::vector<std::string>{"csv", "jsonl", "tlm", "screenshot", "connect",
                                           "disconnect", "data"}));
}

// A cancelled dialog reads nothing, so the records held stay until a file is read.
TEST_F(Window, OpenCommandAsksWithItsFilterAndACancelKeepsTheRecords) {
  fixture.Decode(5, FillBattery);
  const QString field = Field(7)->text();
  const QString label = fixture.Find<QLabel>(QStringLiteral("Label7"))->text();
  std::vector<QString> filters;
  fixture.window->SetOpenDialog([&](const QString& filter) {
    filters.push_back(filter);
    return sources::DialogOutcome{sources::DialogOutcome::Kind::kCancelled, {}};
  });
  MenuItem("MnuOpenKISSFile")->trigger();
  MenuItem("MnuOpenServerLog")->trigger();
  EXPECT_EQ(filters, (std::vector<QString>{ui::kKissFileFilter, ui::kSatnogsFileFilter}));
  EXPECT_EQ(fixture.session.RecordCount(), 5);
  EXPECT_EQ(Field(7)->text(), field);
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label7"))->text(), label);
}

TEST_F(Window, OpenCommandsAreDisabledWhileABatchRuns) {
  fixture.session.display.batch_running = true;
  fixture.window->Render();
  EXPECT_FALSE(MenuItem("MnuOpenKISSFile")->isEnabled());
  EXPECT_FALSE(MenuItem("MnuOpenServerLog")->isEnabled());
  fixture.session.display.batch_running = false;
  fixture.window->Render();
  EXPECT_TRUE(MenuItem("MnuOpenKISSFile")->isEnabled());
}

TEST_F(Window, ScreenshotVisibilityFollowsTheModel) {
  fixture.session.display.screenshot_visible = false;
  fixture.session.display.chart_style_visible = false;
  fixture.window->Render();
  EXPECT_FALSE(Control("Command1")->isVisible());
  EXPECT_FALSE(Control("Check1")->isVisible());
  EXPECT_EQ(fixture.window->CaptureSurface().size(), QSize(ui::kClientWidth, ui::kClientHeight));
}

TEST_F(Window, InfoOpensOnceBesideTheMainWindow) {
  MenuItem("MnuInfo")->trigger();
  ui::Info* info = fixture.window->InfoWindow();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->isVisible());
  EXPECT_FALSE(info->isModal());
  EXPECT_EQ(info->windowTitle(), QStringLiteral("Info"));
  EXPECT_EQ(info->size(), QSize(567, 340));
  EXPECT_EQ(info->palette().color(QPalette::Window), kWhite);
  EXPECT_FALSE(info->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(info->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  const auto* title = info->findChild<QLabel*>(QStringLiteral("Label1"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text(), QStringLiteral("ORVANIX / PELIKO-5 Telemetry Decoder"));
  const auto* version = info->findChild<QLabel*>(QStringLiteral("Label2"));
  ASSERT_NE(version, nullptr);
  // The one version of the project, with its release day written out.
  EXPECT_EQ(version->text(), QStringLiteral("Version " TLM_VERSION "    (20 Jul 2022)"));
  const auto* picture = info->findChild<QLabel*>(QStringLiteral("Image1"));
  ASSERT_NE(picture, nullptr);
  const QImage image = picture->pixmap().toImage();
  EXPECT_EQ(image.size(), QSize(300, 200));
  EXPECT_TRUE(image.allGray());
  info->close();
  MenuItem("MnuInfo")->trigger();
  EXPECT_EQ(fixture.window->InfoWindow(), info);
  EXPECT_TRUE(info->isVisible());
}

TEST_F(Window, ExitEndsTheProgramAndClosesTheInfoWindow) {
  MenuItem("MnuInfo")->trigger();
  QTimer::singleShot(0, MenuItem("MenuFileExit"), &QAction::trigger);
  // A program that did not end would leave the loop only by this second exit code.
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_FALSE(fixture.window->isVisible());
  EXPECT_FALSE(fixture.window->InfoWindow()->isVisible());
}

class StartUp : public testing::Test {};

TEST_F(StartUp, ConfIniSetsImagePathServerAndScreenshotButton) {
  const std::string conf =
      "# ground station\nimage_path = "
      "/srv/Shots/\nTCP_SERVER=localhost\nTCP_PORT=8001\nSCREENSHOT=no\n";
  WindowFixture fixture(&conf);
  EXPECT_EQ(fixture.session.image_path, "/srv/Shots/");
  EXPECT_EQ(fixture.window->ConfiguredServer().host, "LOCALHOST");
  EXPECT_EQ(fixture.window->ConfiguredServer().port, std::optional<std::uint16_t>(8001));
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label2"))->text(),
            QStringLiteral("[LOCALHOST:8001]"));
  EXPECT_FALSE(fixture.Find<QPushButton>(QStringLiteral("Command1"))->isVisible());
}

TEST_F(StartUp, WithoutConfIniImagePathIsTheProgramFolder) {
  WindowFixture fixture;
  EXPECT_EQ(fixture.session.image_path, fixture.folder.path().toStdString() + "/");
  EXPECT_EQ(fixture.window->ProgramFolder(), fixture.session.image_path);
  EXPECT_TRUE(fixture.window->ConfiguredServer().host.empty());
  EXPECT_TRUE(fixture.Find<QLabel>(QStringLiteral("Label2"))->text().isEmpty());
  EXPECT_TRUE(fixture.Find<QPushButton>(QStringLiteral("Command1"))->isVisible());
  EXPECT_EQ(fixture.Find<QRadioButton>(QStringLiteral("Option1_32"))->text(),
            QStringLiteral("Beacon Period"));
}

}  // namespace
