// The live client in the real main window: the operator ticks "TCP client" and watches beacons
// from our KISS test server arrive, then clears the box.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "tests/live/live_test_support.hpp"
#include "tests/ui/window_fixture.hpp"
#include "tools/kiss_test_server.hpp"
#include "ui/chart_view.hpp"
#include "ui/live_attachment.hpp"

namespace {

using test_support::RunEventsUntil;

// The window with conf.ini naming a server on 127.0.0.1:`port`, and the live client wired in
// as the program wires it.
struct LiveWindow {
  explicit LiveWindow(quint16 port)
      : conf("TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(port) + "\n"),
        fixture(&conf),
        client(fixture.session, fixture.window->ProgramFolder(), &fixture.window->StateTimer()) {
    ui::AttachToWindow(client, *fixture.window);
  }

  QCheckBox* Box() const { return fixture.Find<QCheckBox>("Check5"); }
  QString ConnectionText() const { return fixture.Find<QLabel>("Label2")->text(); }
  QColor Lamp() const { return fixture.Find<QFrame>("Shape10")->palette().color(QPalette::Window); }

  std::string conf;
  ui_test::WindowFixture fixture;
  live::LiveClient client;
};

TEST(LiveWindow, TickingBoxShowsBeaconsArrivingAndClearingItCloses) {
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 50, .count = 8, .timestamps = true});
  LiveWindow live(server.Listen());
  core::Session& session = live.fixture.session;

  ui_test::Click(live.Box());

  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 8; }));
  live.fixture.window->Timer1_Timer();
  EXPECT_EQ(live.ConnectionText(), "Connected");
  EXPECT_EQ(live.Lamp(), QColor(0, 255, 0));
  EXPECT_TRUE(live.fixture.Find<QLineEdit>("Text4")->text().contains(" bytes has been added to " +
                                                                     live.fixture.folder.path()));
  EXPECT_EQ(session.display.frame_log.LineCount(), 8U);
  // The chart's pixels follow the last frame within a replot interval.
  ASSERT_TRUE(RunEventsUntil([&] { return live.fixture.window->Chart()->Shown().row_count == 8; }));

  ui_test::Click(live.Box());
  EXPECT_EQ(live.ConnectionText(), "Closed");
  EXPECT_EQ(live.Lamp(), QColor(192, 192, 192));
  EXPECT_FALSE(live.fixture.window->StateTimer().isActive());
  EXPECT_FALSE(live.Box()->isChecked());
}

TEST(LiveWindow, RefusedConnectionShowsErrorAtNextTick) {
  LiveWindow live(test_support::UnusedPort());
  ui_test::Click(live.Box());
  ASSERT_TRUE(RunEventsUntil([&] { return live.client.Socket().State() == 9; }));
  live.fixture.window->Timer1_Timer();
  EXPECT_EQ(live.ConnectionText(), "Error");
  EXPECT_EQ(live.Lamp(), QColor(255, 0, 0));
  EXPECT_TRUE(live.Box()->isChecked());
}

}  // namespace
