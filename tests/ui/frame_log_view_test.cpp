#include "ui/frame_log_view.hpp"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "ui/window_fonts.hpp"

namespace {

class FrameLogViewTest : public testing::Test {
 protected:
  FrameLogViewTest() {
    view.setFont(ui::MonoFont(ui::kDefaultPointSize));
    view.resize(705, 289);
    view.SetLog(&log);
    view.show();
  }

  QPoint PointOf(int line, int column) const {
    const QFontMetrics metrics = view.fontMetrics();
    return QPoint(column * metrics.horizontalAdvance(QLatin1Char('0')),
                  line * metrics.lineSpacing() + metrics.lineSpacing() / 2);
  }

  core::FrameLog log;
  ui::FrameLogView view;
};

TEST_F(FrameLogViewTest, HundredThousandLongLinesScrollLineByLine) {
  const std::string line = std::string(27, '2') + " | " + std::string(510, 'A') + "\r\n";
  for (int i = 0; i < 100000; ++i) log.Append(line);
  view.Refresh();
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 100000 - view.VisibleLineCount());
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
  view.verticalScrollBar()->setValue(50000);
  EXPECT_EQ(view.FirstVisibleLine(), 50000);
  EXPECT_FALSE(view.grab().isNull());
}

TEST_F(FrameLogViewTest, MouseSelectionCopiesTheTextBetweenItsEnds) {
  log.Append("first line\r\nsecond line\r\nthird\r\n");
  view.Refresh();
  QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(0, 6));
  QTest::mouseMove(view.viewport(), PointOf(1, 6));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(1, 6));
  EXPECT_EQ(view.SelectedText(), QStringLiteral("line\nsecond"));
}

TEST_F(FrameLogViewTest, SelectAllTakesEveryLineWithoutItsLineEnd) {
  log.Append("a\r\nb\r\nc\r\n");
  view.Refresh();
  view.SelectAll();
  EXPECT_EQ(view.SelectedText(), QStringLiteral("a\nb\nc"));
}

TEST_F(FrameLogViewTest, ClearingTheLogDropsSelectionAndScrollsHome) {
  for (int i = 0; i < 500; ++i) log.Append("line\r\n");
  view.Refresh();
  view.SelectAll();
  view.verticalScrollBar()->setValue(300);
  log.Clear();
  log.Append("new\r\n");
  view.Refresh();
  EXPECT_EQ(view.FirstVisibleLine(), 0);
  EXPECT_TRUE(view.SelectedText().isEmpty());
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

TEST_F(FrameLogViewTest, NewLinesScrollIntoViewUnlessTheOperatorScrolledUp) {
  for (int i = 0; i < 500; ++i) log.Append("line\r\n");
  view.Refresh();
  QScrollBar* bar = view.verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());  // a live pass shows its newest frames
  log.Append("newer\r\n");
  view.Refresh();
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(view.FirstVisibleLine() + view.VisibleLineCount(), 501);

  bar->setValue(100);  // the operator reads an older frame
  log.Append("newest\r\n");
  view.Refresh();
  EXPECT_EQ(view.FirstVisibleLine(), 100);
  bar->setValue(bar->maximum());  // back at the end, it follows again
  log.Append("one more\r\n");
  view.Refresh();
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(FrameLogViewTest, BytesAboveSevenBitsShowOneCharacterEach) {
  log.Append(std::string("\xC0\xFF", 2) + "\r\n");
  view.Refresh();
  view.SelectAll();
  EXPECT_EQ(view.SelectedText(), QString::fromLatin1("\xC0\xFF", 2));
}

}  // namespace
