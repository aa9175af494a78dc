// The main window's layout and looks: positions, sizes, colours, fonts and menus.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "tests/ui/window_fixture.hpp"
#include "ui/classic_frame.hpp"
#include "ui/form1.hpp"

namespace {

using ui_test::WindowFixture;

struct Placement {
  const char* control;
  const char* parent;  // the control that positions count from
  int x, y, width, height;
  friend void PrintTo(const Placement& c, std::ostream* out) { *out << c.control; }
};

// One window serves every case of a table; it closes before the application does.
template <typename Param>
class OnSharedWindow : public testing::TestWithParam<Param> {
 protected:
  static void SetUpTestSuite() { window_ = std::make_unique<WindowFixture>(); }
  static void TearDownTestSuite() { window_.reset(); }
  static WindowFixture& Fixture() { return *window_; }

 private:
  inline static std::unique_ptr<WindowFixture> window_;
};

class ControlGeometry : public OnSharedWindow<Placement> {};

TEST_P(ControlGeometry, SitsWhereTheLayoutPutsIt) {
  const Placement& p = GetParam();
  auto* control = Fixture().Find<QWidget>(QString::fromLatin1(p.control));
  auto* parent = Fixture().Find<QWidget>(QString::fromLatin1(p.parent));
  ASSERT_NE(control, nullptr) << p.control;
  ASSERT_NE(parent, nullptr) << p.parent;
  ASSERT_TRUE(parent->isAncestorOf(control));
  EXPECT_EQ(control->mapTo(parent, QPoint(0, 0)), QPoint(p.x, p.y));
  EXPECT_EQ(control->size(), QSize(p.width, p.height));
}

// Channel n: row n / 3, column n % 3 of the grid.
const Placement kPlacements[] = {
    {"Check5", "ClientArea", 8, 8, 81, 17},       {"Shape10", "ClientArea", 104, 12, 17, 9},
    {"Label2", "ClientArea", 128, 8, 345, 17},    {"Label5", "ClientArea", 488, 8, 233, 17},
    {"SSTab1", "ClientArea", 8, 32, 721, 321},    {"Frame2", "SSTab1", 8, 24, 705, 209},
    {"Option1_0", "Frame2", 8, 24, 121, 17},      {"Text1_0", "Frame2", 136, 24, 49, 19},
    {"Label1_0", "Frame2", 192, 24, 33, 17},      {"Option1_5", "Frame2", 472, 40, 121, 17},
    {"Text1_16", "Frame2", 368, 104, 49, 19},     {"Label1_29", "Frame2", 656, 168, 33, 17},
    {"Option1_30", "Frame2", 8, 184, 121, 17},    {"Text1_32", "Frame2", 600, 184, 49, 19},
    {"Frame4", "SSTab1", 8, 240, 705, 73},        {"Option1_33", "Frame4", 8, 24, 121, 17},
    {"Text1_33", "Frame4", 136, 24, 49, 19},      {"Label1_33", "Frame4", 192, 24, 33, 17},
    {"Label6", "Frame4", 8, 48, 689, 17},         {"Frame3", "SSTab1", 8, 24, 705, 289},
    {"Text5", "Frame3", 0, 0, 705, 289},          {"Label7", "ClientArea", 16, 360, 137, 17},
    {"Label3", "ClientArea", 168, 360, 265, 17},  {"Label4", "ClientArea", 440, 360, 281, 17},
    {"Frame1", "ClientArea", 8, 384, 721, 329},   {"MSChart1", "Frame1", 8, 16, 705, 305},
    {"Check1", "Frame1", 672, 304, 25, 17},       {"Command1", "ClientArea", 8, 720, 33, 21},
    {"Text4", "ClientArea", 48, 720, 505, 19},    {"Text2", "ClientArea", 568, 720, 65, 19},
    {"HScroll1", "ClientArea", 640, 720, 89, 25},
};

INSTANTIATE_TEST_SUITE_P(Layout, ControlGeometry, testing::ValuesIn(kPlacements),
                         [](const auto& info) { return std::string(info.param.control); });

struct Colouring {
  const char* control;
  QPalette::ColorRole role;
  QColor colour;
  friend void PrintTo(const Colouring& c, std::ostream* out) { *out << c.control; }
};

class ControlColour : public OnSharedWindow<Colouring> {};

TEST_P(ControlColour, IsTheLayoutsColour) {
  const Colouring& c = GetParam();
  auto* control = Fixture().Find<QWidget>(QString::fromLatin1(c.control));
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->palette().color(c.role), c.colour) << c.control;
}

const Colouring kColours[] = {
    {"ClientArea", QPalette::Window, {240, 240, 240}},
    {"Shape10", QPalette::Window, {192, 192, 192}},
    {"Label2", QPalette::WindowText, {128, 128, 128}},
    {"Label5", QPalette::WindowText, {0, 0, 255}},
    {"Label6", QPalette::WindowText, {0, 0, 255}},
    {"Label7", QPalette::WindowText, {192, 0, 192}},
    {"Text1_0", QPalette::Base, {255, 255, 255}},
    {"Text1_33", QPalette::Base, {255, 255, 255}},
    {"Text4", QPalette::Text, {128, 128, 128}},
    {"Text4", QPalette::Base, {240, 240, 240}},
    {"Text2", QPalette::Base, {240, 240, 240}},
};

INSTANTIATE_TEST_SUITE_P(Layout, ControlColour, testing::ValuesIn(kColours));

class MainWindow : public testing::Test {
 protected:
  WindowFixture fixture;
  ui::Form1& window = *fixture.window;
};

TEST_F(MainWindow, OpensWithTheClassicClientAreaBelowTheMenuBarAndCanBeResized) {
  EXPECT_TRUE(window.windowTitle().startsWith(QStringLiteral("Peliko-5 Telemetry Decoder (")));
  EXPECT_TRUE(window.windowTitle().endsWith(QLatin1Char(')')));
  EXPECT_EQ(window.ClientArea()->size(), QSize(ui::kClientWidth, ui::kClientHeight));
  EXPECT_EQ(window.ClientArea()->mapTo(&window, QPoint(0, 0)).y(), window.menuBar()->height());
  EXPECT_LT(window.minimumSize().height(), window.maximumSize().height());
  EXPECT_LT(window.minimumSize().width(), window.maximumSize().width());
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(window.windowIcon().isNull());
}

// An item's Alt letter (the one after "&"), lower case; none when it has no "&".
QChar Mnemonic(const QString& text) {
  const qsizetype amp = text.indexOf(QLatin1Char('&'));
  return amp >= 0 && amp + 1 < text.size() ? text[amp + 1].toLower() : QChar();
}
QString WithoutMnemonic(QString text) { return text.remove(QLatin1Char('&')); }

// Every item of `actions` has an Alt letter, none the same as another's.
void ExpectOwnMnemonics(const QList<QAction*>& actions) {
  QString letters;
  for (QAction* item : actions) {
    if (item->isSeparator()) continue;
    const QChar letter = Mnemonic(item->text());
    EXPECT_FALSE(letter.isNull()) << item->text().toStdString();
    EXPECT_FALSE(letters.contains(letter)) << item->text().toStdString();
    letters += letter;
  }
}

// At rest the menu bar looks as it always did: its Alt letters are not underlined until the
// operator turns to the keyboard, and Alt with a letter opens its menu all the same.
TEST_F(MainWindow, MenuBarAtRestIsDrawnAsWithoutAltLetters) {
  QMenuBar* bar = window.menuBar();
  const QImage at_rest = bar->grab().toImage();
  QStringList texts;
  for (QAction* menu : bar->actions()) {
    texts << menu->text();
    menu->setText(QString(menu->text()).remove(QLatin1Char('&')));
  }
  EXPECT_EQ(at_rest, bar->grab().toImage());
  for (int i = 0; i < texts.size(); ++i) bar->actions()[i]->setText(texts[i]);

  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
  QMenu* file = bar->actions()[0]->menu();
  EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 5000));
  file->close();
}

// The classic menus, with the desktop's keys on the open commands and Exit, and Open Folder and
// the recent files after the open commands; the TLM File menu keeps its classic items. Every
// menu and item opens with Alt and a letter of its own.
TEST_F(MainWindow, MenusAreFileTlmFileViewAndInfoWithTheDesktopKeys) {
  const QList<QAction*> bar = window.menuBar()->actions();
  ASSERT_EQ(bar.size(), 4);
  EXPECT_EQ(bar[0]->text(), QStringLiteral("&File"));
  EXPECT_EQ(bar[1]->text(), QStringLiteral("&TLM File"));
  EXPECT_EQ(bar[2]->text(), QStringLiteral("&View"));
  EXPECT_EQ(bar[3]->text(), QStringLiteral("&Info"));
  ExpectOwnMnemonics(bar);
  EXPECT_EQ(bar[3]->menu(), nullptr);  // a command on the bar itself
  const QStringList expected[] = {
      {"Open KISS File", "Open SatNOGS CSV", "Fetch from SatNOGS DB...", "Open Folder...",
       "Open Recent", "Forward to SatNOGS DB", "Publish to MQTT", "Write to InfluxDB", "Exit"},
      {"Write CSV File", "Write JSON File", "Write TLM File"}};
  const QList<QKeySequence> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
       QKeySequence(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O), QKeySequence(), QKeySequence(),
       QKeySequence(), QKeySequence(), QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {QKeySequence(), QKeySequence(), QKeySequence()}};
  for (int m = 0; m < 2; ++m) {
    ASSERT_NE(bar[m]->menu(), nullptr);
    QStringList texts;
    QList<QKeySequence> shortcuts;
    for (QAction* item : bar[m]->menu()->actions()) {
      EXPECT_FALSE(item->isSeparator());
      texts << WithoutMnemonic(item->text());
      shortcuts << item->shortcut();
    }
    EXPECT_EQ(texts, expected[m]);
    EXPECT_EQ(shortcuts, keys[m]);
    ExpectOwnMnemonics(bar[m]->menu()->actions());
  }
  // The explorer's commands, added on top: "Go to" on Ctrl+G, the keys page on F1.
  ASSERT_NE(bar[2]->menu(), nullptr);
  QStringList texts;
  for (QAction* item : bar[2]->menu()->actions()) {
    if (!item->isSeparator()) texts << WithoutMnemonic(item->text());
  }
  ExpectOwnMnemonics(bar[2]->menu()->actions());
  EXPECT_EQ(texts, (QStringList{"Time axis", "Both satellites", "PELIKO-5 only", "ORVANIX only",
                                "Follow newest", "Go to record or time...", "Alarm list", "Passes",
                                "Keys and mouse"}));
  EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("MnuGoTo"))->shortcut(),
            QKeySequence(Qt::CTRL | Qt::Key_G));
  EXPECT_EQ(bar[2]->menu()->actions().last()->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(MainWindow, OpensWithTelemetryInFrontAndTheStartStates) {
  auto* tabs = fixture.Find<QTabBar>(QStringLiteral("SSTab1Strip"));
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Telemetry"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("ASCII"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Alarms"));
  EXPECT_EQ(tabs->tabText(3), QStringLiteral("Passes"));
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(fixture.Find<QWidget>(QStringLiteral("Frame2"))->isVisible());
  EXPECT_FALSE(fixture.Find<QWidget>(QStringLiteral("Text5"))->isVisible());
  tabs->setCurrentIndex(1);
  EXPECT_TRUE(fixture.Find<QWidget>(QStringLiteral("Text5"))->isVisible());
  EXPECT_FALSE(fixture.Find<QWidget>(QStringLiteral("Frame2"))->isVisible());

  EXPECT_TRUE(fixture.Find<QRadioButton>(QStringLiteral("Option1_0"))->isChecked());
  EXPECT_EQ(fixture.Find<QRadioButton>(QStringLiteral("Option1_7"))->text(),
            QStringLiteral("Battery Volt"));
  EXPECT_EQ(fixture.Find<QLabel>(QStringLiteral("Label1_7"))->text(), QStringLiteral("mV"));
  EXPECT_TRUE(fixture.Find<QLabel>(QStringLiteral("Label1_1"))->text().isEmpty());
  EXPECT_TRUE(fixture.Find<QCheckBox>(QStringLiteral("Check1"))->isChecked());
  EXPECT_EQ(fixture.Find<QCheckBox>(QStringLiteral("Check1"))->text(), QStringLiteral("B"));
  EXPECT_FALSE(fixture.Find<QCheckBox>(QStringLiteral("Check5"))->isChecked());
  EXPECT_EQ(fixture.Find<QCheckBox>(QStringLiteral("Check5"))->text(),
            QStringLiteral("TCP client"));
  EXPECT_EQ(fixture.Find<QPushButton>(QStringLiteral("Command1"))->text(), QStringLiteral("S"));
  // The chart's read-out names the point under the pointer; no tooltip covers it.
  EXPECT_EQ(fixture.Find<QWidget>(QStringLiteral("MSChart1"))->toolTip(), QString());
  EXPECT_EQ(fixture.Find<ui::ClassicFrame>(QStringLiteral("Frame4"))->Caption(),
            QStringLiteral("HAM Radio Message"));
  EXPECT_TRUE(fixture.Find<ui::ClassicFrame>(QStringLiteral("Frame1"))->Caption().isEmpty());
  auto* navigator = fixture.Find<QScrollBar>(QStringLiteral("HScroll1"));
  EXPECT_EQ(navigator->minimum(), 1);
  EXPECT_EQ(navigator->value(), 1);
  EXPECT_EQ(navigator->maximum(), 32767);
  EXPECT_EQ(navigator->singleStep(), 1);
  EXPECT_EQ(navigator->pageStep(), 1);
  EXPECT_TRUE(fixture.Find<QLineEdit>(QStringLiteral("Text4"))->isReadOnly());
  EXPECT_TRUE(fixture.Find<QLineEdit>(QStringLiteral("Text2"))->isReadOnly());
}

TEST_F(MainWindow, UsesTheStandInFontsAtTheGivenSizes) {
  const QFont plain = fixture.Find<QWidget>(QStringLiteral("Option1_3"))->font();
  EXPECT_EQ(plain.family(), QStringLiteral("Liberation Sans"));
  EXPECT_DOUBLE_EQ(plain.pointSizeF(), 8.25);
  EXPECT_FALSE(plain.bold());
  for (const char* bold : {"Label5", "Label7", "Label4", "Frame4"}) {
    EXPECT_TRUE(fixture.Find<QWidget>(QString::fromLatin1(bold))->font().bold()) << bold;
  }
  EXPECT_FALSE(fixture.Find<QWidget>(QStringLiteral("Label3"))->font().bold());
  EXPECT_FALSE(fixture.Find<QWidget>(QStringLiteral("Option1_33"))->font().bold());
  const QFont chart_caption = fixture.Find<QWidget>(QStringLiteral("Frame1"))->font();
  EXPECT_DOUBLE_EQ(chart_caption.pointSizeF(), 9.75);
  EXPECT_TRUE(chart_caption.bold());
  const QFont log = fixture.Find<QWidget>(QStringLiteral("Text5"))->font();
  EXPECT_EQ(log.family(), QStringLiteral("DejaVu Sans Mono"));
  EXPECT_DOUBLE_EQ(log.pointSizeF(), 8.25);
  EXPECT_TRUE(QFontInfo(log).fixedPitch());
}

TEST_F(MainWindow, RightAlignsTheLabelsTheLayoutRightAligns) {
  for (const char* name : {"Label5", "Label3", "Label4"}) {
    EXPECT_TRUE(
        fixture.Find<QLabel>(QString::fromLatin1(name))->alignment().testFlag(Qt::AlignRight))
        << name;
  }
  EXPECT_TRUE(
      fixture.Find<QLineEdit>(QStringLiteral("Text2"))->alignment().testFlag(Qt::AlignRight));
}

}  // namespace
