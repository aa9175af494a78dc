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
  const std::string said = "cancelled after 1 of 3 files, the records read are kept; " +
                           folder.File("a.kss") + ": 2 beacons decoded, 0 frames skipped";
  EXPECT_EQ(fixture.session.display.status_line, said);
  EXPECT_EQ(status->text().toStdString(), said);
  EXPECT_FALSE(cancel->isVisible());
  // What was read is shown and can be exported.
  EXPECT_EQ(fixture.session.display.chart.row_count, 2);
  EXPECT_TRUE(fixture.window->findChild<QAction*>(QStringLiteral("WriteCSVFile"))->isEnabled());
}

// A folder cancelled part way: the summary leads the status line, its tooltip stays a few lines
// (the first and last files read), and the title names the files read, not the folder's others.
TEST(OpenProgress, CancelledFolderShowsItsSummaryFirstAndTitlesWhatWasRead) {
  ui_test::WindowFixture fixture;
  fixture.platform.SetYieldInterval(0);
  test_support::TempFolder folder;
  const std::string names = "abcdefgh";
  for (char name : names) folder.Write(std::string(1, name) + ".kss", TwoBeaconCapture());
  auto* cancel = fixture.window->findChild<QPushButton*>(QStringLiteral("CancelOpen"));
  auto* status = fixture.window->findChild<QLineEdit*>(QStringLiteral("Text4"));
  QTimer operator_hand;
  operator_hand.setInterval(0);
  // At the yield before g.kss: a.kss to f.kss are in.
  QObject::connect(&operator_hand, &QTimer::timeout, [&] {
    if (fixture.session.RecordCount() < 12 || !cancel->isEnabled()) return;
    cancel->click();
  });
  operator_hand.start();
  fixture.window->OpenCommandLineFiles({folder.Folder()});
  operator_hand.stop();

  ASSERT_EQ(fixture.session.RecordCount(), 12);
  const std::string counts = ": 2 beacons decoded, 0 frames skipped";
  EXPECT_TRUE(status->text().startsWith(QStringLiteral(
      "cancelled after 6 of 8 files, the records read are kept; in all 12 beacons decoded")))
      << status->text().toStdString();
  const std::string tooltip = status->toolTip().toStdString();
  EXPECT_EQ(tooltip,
            "cancelled after 6 of 8 files, the records read are kept; in all 12 "
            "beacons decoded, 0 frames skipped\n" +
                folder.File("a.kss") + counts + "\n" + folder.File("b.kss") + counts +
                "\n... 2 more files ...\n" + folder.File("e.kss") + counts + "\n" +
                folder.File("f.kss") + counts);
  EXPECT_TRUE(fixture.window->windowTitle().startsWith(
      QStringLiteral("a.kss and 5 more (6 of 8 files), 12 records - ")))
      << fixture.window->windowTitle().toStdString();

  // A later message is its own tooltip again.
  fixture.session.display.status_line = "chart saved to x.png";
  fixture.window->Render();
  EXPECT_EQ(status->toolTip(), QStringLiteral("chart saved to x.png"));
}

}  // namespace
