// The window under a dark desktop palette and a light one: every text stands out from what is
// behind it, measured on the window's own pixels.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "tests/ui/window_fixture.hpp"
#include "ui/info_window.hpp"

namespace {

double Luminance(QRgb rgb) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast between a control's background (its most common pixel) and its text (the pixel
// that differs most from it).
double TextContrast(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  }
  const QRgb background =
      std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
      })->first;
  double best = 1;
  for (const auto& [rgb, count] : counts) best = std::max(best, Contrast(rgb, background));
  return best;
}

QPalette DarkPalette() {
  QPalette dark(QColor(230, 230, 230), QColor(45, 45, 45));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(235, 235, 235));
  dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
  dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
  return dark;
}

struct PaletteCase {
  const char* name;
  bool dark;
};

class WindowPalette : public testing::TestWithParam<PaletteCase> {
 protected:
  void SetUp() override {
    saved_ = QApplication::palette();
    QApplication::setPalette(GetParam().dark ? DarkPalette()
                                             : QApplication::style()->standardPalette());
  }
  void TearDown() override { QApplication::setPalette(saved_); }

 private:
  QPalette saved_;
};

// Texts of every kind: labels, channel buttons, value fields, the status line, the counter, the
// tabs, the check boxes; 3:1 is the least a text must stand out from its background.
TEST_P(WindowPalette, EveryTextStandsOutFromItsBackground) {
  ui_test::WindowFixture f;
  f.Decode(3, [](tools::BeaconFields& fields, int i) { tools::SetChannel(fields, 4, i * 111); });
  f.window->HScroll1_Change(2);
  f.session.display.status_line = "a note on the status line";
  f.window->Render();
  const QImage window = f.window->grab().toImage();
  for (const char* name :
       {"Label3", "Label4", "Label5", "Label6", "Label7", "Option1_0", "Option1_4", "Text1_4",
        "Text4", "Text2", "SSTab1Strip", "Check5", "Check1", "Command1"}) {
    auto* control = f.Find<QWidget>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    const QRect area(control->mapTo(f.window.get(), QPoint(0, 0)), control->size());
    EXPECT_GE(TextContrast(window.copy(area)), 3.0) << name;
  }
  // The form itself is the classic light grey whatever the desktop's palette.
  EXPECT_EQ(f.window->ClientArea()->palette().color(QPalette::Window), QColor(240, 240, 240));
  EXPECT_EQ(f.window->menuBar()->actions().front()->menu()->palette().color(QPalette::Window),
            QColor(240, 240, 240));
}

// The about window too reads under either palette, and Esc closes it.
TEST_P(WindowPalette, InfoReadsAndClosesOnEsc) {
  ui_test::WindowFixture f;
  f.window->MnuInfo_Click();
  ui::Info* info = f.window->InfoWindow();
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(info->isVisible());
  const QImage image = info->grab().toImage();
  for (const char* name : {"Label1", "Label2", "Label3"}) {
    auto* label = info->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr) << name;
    EXPECT_GE(TextContrast(image.copy(label->geometry())), 3.0) << name;
  }
  QTest::keyClick(info, Qt::Key_Escape);
  EXPECT_FALSE(info->isVisible());
}

// The Alarms and Passes tabs: their headers, their texts and the level colours of the alarms.
TEST_P(WindowPalette, AlarmAndPassTablesRead) {
  QTemporaryDir folder;
  QFile limits(folder.filePath(QStringLiteral("limits.ini")));
  ASSERT_TRUE(limits.open(QIODevice::WriteOnly));
  limits.write("Number Resets = , , 100, 200\n");
  limits.close();
  const std::string conf = "LIMITS=" + limits.fileName().toStdString() + "\n";
  ui_test::WindowFixture f(&conf);
  // 111 yellow, then 222 red.
  f.Decode(2, [](tools::BeaconFields& fields, int i) { tools::SetChannel(fields, 4, i * 111); });
  f.session.alarms.CatchUp(f.session);
  auto* tabs = f.Find<QTabBar>(QStringLiteral("SSTab1Strip"));
  for (const auto& [tab, name] : {std::pair{2, "AlarmList"}, std::pair{3, "PassTable"}}) {
    tabs->setCurrentIndex(tab);
    f.window->Render();
    auto* table = f.Find<QTableView>(QString::fromLatin1(name));
    ASSERT_NE(table, nullptr) << name;
    ASSERT_GT(table->model()->rowCount(), 0) << name;
    const QImage image = table->grab().toImage();
    EXPECT_GE(TextContrast(image.copy(table->horizontalHeader()->geometry())), 3.0) << name;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
      // A cell with no text (the receivers of beacons not heard live) has nothing to read.
      if (table->model()->index(0, column).data().toString().isEmpty()) continue;
      // Inside the cell, clear of the grid lines.
      const QRect cell = table->visualRect(table->model()->index(0, column))
                             .translated(table->viewport()->pos())
                             .adjusted(2, 2, -2, -2);
      EXPECT_GE(TextContrast(image.copy(cell)), 3.0) << name << " column " << column;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Palettes, WindowPalette,
                         testing::Values(PaletteCase{"Dark", true}, PaletteCase{"Light", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
