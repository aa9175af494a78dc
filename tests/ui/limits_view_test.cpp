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

// A limits file of `text` in `folder`: the conf.ini line that names it.
std::string LimitsConf(const QTemporaryDir& folder, const char* text) {
  const QString limits = folder.filePath(QStringLiteral("station-limits.ini"));
  QFile file(limits);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  return "LIMITS=" + limits.toStdString() + "\n";
}

TEST(LimitsView, EachFieldTakesTheLevelOfTheShownValue) {
  QTemporaryDir limits_folder;
  const std::string conf = LimitsConf(
      limits_folder, "Battery Volt = 3300, 3500, 4100, 4300\nOBDH Temperature = , , 20, 40\n");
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

// With a persistence of 2, a field is coloured by the level that counts for the limits count and
// the alarms; a value whose own level differs says so in its tooltip.
TEST(LimitsView, FieldsShowTheLevelHeldWithTheValuesOwnLevelInTheTooltip) {
  QTemporaryDir limits_folder;
  const std::string conf = LimitsConf(limits_folder, "Battery Volt = 3300, 3500, 4100, 4300, 2\n");
  ui_test::WindowFixture f(&conf);
  // yellow, yellow (held from here), red (one alone), yellow
  const int volts[] = {4200, 4200, 4400, 4200};
  f.Decode(4,
           [&](tools::BeaconFields& fields, int i) { tools::SetChannel(fields, 7, volts[i - 1]); });
  const core::Rgb expected[] = {core::kWhite, core::kLevelYellow, core::kLevelYellow,
                                core::kLevelYellow};
  const bool noted[] = {true, false, true, false};
  const auto* field = f.Find<QLineEdit>(QStringLiteral("Text1_7"));
  for (int n = 4; n >= 1; --n) {
    f.window->HScroll1_Change(n);
    EXPECT_EQ(FieldColour(f, 7), Colour(expected[n - 1])) << n;
    EXPECT_EQ(field->toolTip().contains(QStringLiteral("This value alone is")), noted[n - 1])
        << n << " " << field->toolTip().toStdString();
    EXPECT_TRUE(field->toolTip().startsWith(field->text())) << n;
  }
  f.window->HScroll1_Change(3);
  EXPECT_TRUE(field->toolTip().contains(QStringLiteral("alone is red; the field shows yellow")));
  // The limits count on the status line goes by the same level.
  f.session.alarms.CatchUp(f.session);
  EXPECT_EQ(f.session.alarms.ChannelsOutOfLimits(core::Satellite::kPeliko5), 1);
}

TEST(LimitsView, AFileThatCannotBeReadIsToldAsAFailure) {
  const std::string conf = "LIMITS=/nonexistent/limits.ini\n";
  ui_test::WindowFixture f(&conf);
  EXPECT_EQ(f.session.display.status_line.rfind("cannot read /nonexistent/limits.ini: ", 0), 0u)
      << f.session.display.status_line;
}

}  // namespace
