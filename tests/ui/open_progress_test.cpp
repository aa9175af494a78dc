// A long open command in the window: its progress beside the status line, and a cancel that
// keeps what was read and says so.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "sources/kiss_format.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/ui/window_fixture.hpp"
#include "tools/beacon_builder.hpp"

namespace {

// Two beacons, each behind a text timestamp.
std::string TwoBeaconCapture() {
  const std::vector<std::uint8_t> beacon = tools::MakeBeacon(tools::BeaconFields{});
  std::string bytes;
  for (const char* stamp : {"2022-07-20 10:11:12.005 UTC", "2022-07-20 10:11:22.005 UTC"}) {
    sources::AppendTextTimestampFrame(bytes, stamp);
    sources::AppendKissFrame(bytes, 0x00, std::string(beacon.begin(), beacon.end()));
  }
  return bytes;
}

TEST(OpenProgress, CancelKeepsWhatWasReadAndSaysSo) {
  ui_test::WindowFixture fixture;
  // Tiny files are read within one of the yields' intervals: here every yield lets events run.
  fixture.platform.SetYieldInterval(0);
  test_support::TempFolder folder;
  for (const char* name : {"a.kss", "b.kss", "c.kss"}) folder.Write(name, TwoBeaconCapture());
  auto* cancel = fixture.window->findChild<QPushButton*>(QStringLiteral("CancelOpen"));
  auto* status = fixture.window->findChild<QLineEdit*>(QStringLiteral("Text4"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_FALSE(cancel->isVisible());

  // At the yield before the second file: the first file's records are in, the progress shows.
  std::string progress_seen;
  QTimer operator_hand;
  operator_hand.setInterval(0);
  QObject::connect(&operator_hand, &QTimer::timeout, [&] {
    if (fixture.session.RecordCount() < 2 || !cancel->isVisible() || !cancel->isEnabled()) return;
    progress_seen = status->text().toStdString();
    cancel->click();
  });
  operator_hand.start();
  fixture.window->OpenCommandLineFiles({folder.Folder()});
  operator_hand.stop();

  EXPECT_EQ(progress_seen, folder.File("b.kss") + "   (file 2 of 3, 2 beacons so far)");
  EXPECT_EQ(fixture.session.RecordCount(), 2);
  const std::string said = folder.File("a.kss") +
                           ": 2 beacons decoded, 0 frames skipped; cancelled after 1 of 3 files, "
                           "the records read are kept";
  EXPECT_EQ(fixture.session.display.status_line, said);
  EXPECT_EQ(status->text().toStdString(), said);
  EXPECT_FALSE(cancel->isVisible());
  // What was read is shown and can be exported.
  EXPECT_EQ(fixture.session.display.chart.row_count, 2);
  EXPECT_TRUE(fixture.window->findChild<QAction*>(QStringLiteral("WriteCSVFile"))->isEnabled());
}

}  // namespace
