// The value grid's geometry for client areas of several widths: the classic places at the
// classic width, and above it a grid that grows with the window, its columns apart, its fields
// wide enough for every code name and the longest number at a laptop's width.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <string>

#include "core/code_tables.hpp"
#include "core/field_table.hpp"
#include "tests/ui/window_fixture.hpp"
#include "ui/value_grid_layout.hpp"
#include "ui/window_layout.hpp"

namespace {

struct ClassicCell {
  int channel;
  QRect button, field, unit;
};

// The classic places (in the grid frame; the message channel in the message frame).
const ClassicCell kClassicCells[] = {
    {0, {8, 24, 121, 17}, {136, 24, 49, 19}, {192, 24, 33, 17}},
    {5, {472, 40, 121, 17}, {600, 40, 49, 19}, {656, 40, 33, 17}},
    {16, {240, 104, 121, 17}, {368, 104, 49, 19}, {424, 104, 33, 17}},
    {29, {472, 168, 121, 17}, {600, 168, 49, 19}, {656, 168, 33, 17}},
    {30, {8, 184, 121, 17}, {136, 184, 49, 19}, {192, 184, 33, 17}},
    {32, {472, 184, 121, 17}, {600, 184, 49, 19}, {656, 184, 33, 17}},
    {33, {8, 24, 121, 17}, {136, 24, 49, 19}, {192, 24, 33, 17}},
};

class ClassicWidth : public testing::TestWithParam<ClassicCell> {};

TEST_P(ClassicWidth, EveryControlKeepsItsClassicPlace) {
  const ClassicCell& c = GetParam();
  const ui::ValueGridLayout grid = ui::LayOutValueGrid(ui::kMinClientWidth);
  EXPECT_EQ(grid.frame, QRect(8, 24, 705, 209));
  const ui::ValueCell& cell = grid.cells[static_cast<std::size_t>(c.channel)];
  EXPECT_EQ(cell.button, c.button);
  EXPECT_EQ(cell.field, c.field);
  EXPECT_EQ(cell.unit, c.unit);
}

INSTANTIATE_TEST_SUITE_P(Cells, ClassicWidth, testing::ValuesIn(kClassicCells),
                         [](const auto& info) { return std::to_string(info.param.channel); });

class GridWidth : public testing::TestWithParam<int> {};

// Wider: the frame spans the tabs, the columns share the width, nothing overlaps and nothing
// leaves the frame; the fields only grow.
TEST_P(GridWidth, GrowsWithTheWindowWithoutOverlap) {
  const int width = GetParam();
  const ui::ValueGridLayout grid = ui::LayOutValueGrid(width);
  const ui::ValueGridLayout classic = ui::LayOutValueGrid(ui::kMinClientWidth);
  EXPECT_EQ(grid.frame.width(), width - 32);
  const QRect inside(0, 0, grid.frame.width(), grid.frame.height());
  for (int n = 0; n < core::kChannelCount; ++n) {
    const ui::ValueCell& cell = grid.cells[static_cast<std::size_t>(n)];
    EXPECT_TRUE(inside.contains(cell.unit)) << n;
    EXPECT_LT(cell.button.right(), cell.field.left()) << n;
    EXPECT_LT(cell.field.right(), cell.unit.left()) << n;
    EXPECT_GE(cell.field.width(), classic.cells[static_cast<std::size_t>(n)].field.width()) << n;
    // The next column starts after this one's unit, as the classic columns do.
    if (n % 3 != 2 && n + 1 < core::kMessageChannel) {
      EXPECT_LT(cell.unit.right(), grid.cells[static_cast<std::size_t>(n + 1)].button.left()) << n;
    }
  }
  // The grid's right edge keeps the classic 16-pixel margin to the frame (and the pixels that
  // do not divide by three).
  const int margin = grid.frame.width() - grid.cells[2].unit.right() - 1;
  EXPECT_GE(margin, 705 - 689);
  EXPECT_LE(margin, 705 - 689 + 2);
}

INSTANTIATE_TEST_SUITE_P(Widths, GridWidth, testing::Values(737, 800, 1000, 1366, 1920, 3840));

// At 1366 pixels wide (a laptop, maximised) every code name and the longest number show whole in
// the window's own fonts.
TEST(ValueGridOnALaptop, EveryCodeNameAndNumberFitsItsField) {
  ui_test::WindowFixture f;
  f.window->resize(1366, 700);
  QCoreApplication::processEvents();
  for (int n = 0; n < core::kChannelCount; ++n) {
    auto* field = f.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(n));
    ASSERT_NE(field, nullptr);
    const QFontMetrics metrics(field->font());
    std::vector<std::string> texts = {"4294967295"};
    for (const core::CodeEntry& entry : core::CodeTable(n)) texts.emplace_back(entry.text);
    for (const std::string& text : texts) {
      // A framed line edit keeps about 6 pixels beside its text.
      EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)) + 6, field->width())
          << n << " " << text;
    }
  }
}

}  // namespace
