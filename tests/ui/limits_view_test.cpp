// Values out of their limits colour their fields, for the record the counter names.

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "core/rgb.hpp"
#include "tests/ui/window_fixture.hpp"

namespace {

QColor FieldColour(const ui_test::WindowFixture& f, int channel) {
  const auto* field = f.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(channel));
  return field->palette().color(QPalette::Base);
}

QColor Colour(core::Rgb rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

TEST(LimitsView, EachFieldTakesTheLevelOfTheShownValue) {
  QTemporaryDir limits_folder;
  const QString limits = limits_folder.filePath(QStringLiteral("station-limits.ini"));
  QFile file(limits);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Battery Volt = 3300, 3500, 4100, 4300\nOBDH Temperature = , , 20, 40\n");
  file.close();
  const std::string conf = "LIMITS=" + limits.toStdString() + "\n";
  ui_test::WindowFixture f(&conf);
  // The file was read without a notice.
  ASSERT_EQ(f.session.display.status_line.find("limits"), std::string::npos);

  const int volts[] = {4000, 4200, 4400};
  f.Decode(3, [&](tools::BeaconFields& fields, int i) {
    tools::SetChannel(fields, 7, volts[i - 1]);
    tools::SetChannel(fields, 0, 30);
  });
  const core::Rgb expected[] = {core::kWhite, core::kLevelYellow, core::kLevelRed};
  for (int n = 3; n >= 1; --n) {  // each a move of the navigator
    f.window->HScroll1_Change(n);
    EXPECT_EQ(FieldColour(f, 7), Colour(expected[n - 1])) << n;
    EXPECT_EQ(FieldColour(f, 0), Colour(core::kLevelYellow)) << n;
    EXPECT_EQ(FieldColour(f, 1), Colour(core::kWhite)) << n;  // no limits
  }
}

TEST(LimitsView, AFileThatCannotBeReadIsToldAsAFailure) {
  const std::string conf = "LIMITS=/nonexistent/limits.ini\n";
  ui_test::WindowFixture f(&conf);
  EXPECT_EQ(f.session.display.status_line.rfind("cannot read /nonexistent/limits.ini: ", 0), 0u)
      << f.session.display.status_line;
}

}  // namespace
