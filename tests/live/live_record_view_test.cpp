// A live pass with "Follow newest" off: the operator steps back to an earlier beacon and reads
// it while frames keep arriving; the counter's total grows, the shown record stays.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "core/record_display.hpp"
#include "tests/live/live_test_support.hpp"
#include "tests/ui/window_fixture.hpp"
#include "tools/kiss_test_server.hpp"
#include "ui/chart_view.hpp"
#include "ui/live_attachment.hpp"

namespace {

using test_support::RunEventsUntil;

class LiveRecordView : public testing::TestWithParam<int> {};

TEST_P(LiveRecordView, ArrivingFramesNeverMoveTheFields) {
  constexpr int kFrames = 24;
  tools::KissTestServer server(
      tools::KissFeedOptions{.rate = 40, .count = kFrames, .timestamps = true});
  const std::string conf =
      "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(server.Listen()) + "\n";
  ui_test::WindowFixture fixture(&conf);
  live::LiveClient client(fixture.session, fixture.window->ProgramFolder(),
                          &fixture.window->StateTimer());
  ui::AttachToWindow(client, *fixture.window);
  core::Session& session = fixture.session;

  fixture.window->Check5_Click(true);
  const int stepped_to = GetParam();
  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() > stepped_to + 1; }));
  fixture.window->MnuFollowNewest_Click(false);
  fixture.window->HScroll1_Change(stepped_to);
  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == kFrames; }));
  ASSERT_TRUE(
      RunEventsUntil([&] { return fixture.window->Chart()->Shown().row_count == kFrames; }));

  const core::TelemetryRecord& record = *session.records.Slot(stepped_to);
  EXPECT_EQ(fixture.Find<QLineEdit>("Text2")->text(),
            QStringLiteral("#%1 / %2").arg(stepped_to).arg(kFrames));
  for (const int channel : {0, 3, 4, 11}) {
    EXPECT_EQ(fixture.Find<QLineEdit>(QStringLiteral("Text1_%1").arg(channel))->text(),
              QString::fromStdString(core::NumberText(record.values[channel])))
        << "channel " << channel;
  }
  EXPECT_EQ(fixture.Find<QLabel>("Label7")->text(),
            QString::fromStdString(std::string(core::SatelliteText(record.satellite))));
  EXPECT_TRUE(fixture.Find<QLabel>("Label4")->text().contains(
      QString::fromStdString(std::string(record.rx_time))));
  EXPECT_TRUE(fixture.Find<QLabel>("Label5")->text().startsWith(
      QString::fromStdString(core::SenderCallsign(record.sender) + "->")));
  ASSERT_TRUE(fixture.window->Chart()->CursorKey().has_value());
  EXPECT_EQ(*fixture.window->Chart()->CursorKey(), stepped_to);
  fixture.window->Check5_Click(false);
}

// The first record, and one in the middle of the pass.
INSTANTIATE_TEST_SUITE_P(SteppedTo, LiveRecordView, testing::Values(1, 5));

}  // namespace
