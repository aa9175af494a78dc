// The live client in the real main window: the operator ticks "TCP client" and watches beacons
// from our KISS test server arrive, then clears the box.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>

#include "tests/live/live_test_support.hpp"
#include "tests/live/sids_test_server.hpp"
#include "tests/ui/window_fixture.hpp"
#include "tools/kiss_test_server.hpp"
#include "ui/chart_view.hpp"
#include "ui/live_attachment.hpp"

namespace {

using test_support::RunEventsUntil;

// The window with conf.ini naming a server on 127.0.0.1:`port`, and the live client wired in
// as the program wires it.
struct LiveWindow {
  explicit LiveWindow(quint16 port, const std::string& more_conf = {})
      : conf("TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(port) + "\n" + more_conf),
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

// The window's forwarding: "Forward to SatNOGS DB" starts as SIDS_SUBMIT says, the queue shows
// after the connection state, and clearing the command stops forwarding for the session.
TEST(LiveWindow, ForwardCommandMirrorsSidsSubmitAndTheQueueShows) {
  test_support::SidsTestServer sids;
  const quint16 sids_port = sids.Listen();
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 50, .count = 4});
  LiveWindow live(server.Listen(),
                  "SIDS_SUBMIT=yes\nSIDS_URL=http://127.0.0.1:" + std::to_string(sids_port) +
                      "/\nCALLSIGN=DL1ABC\nLATITUDE=48.15\nLONGITUDE=11.58\n"
                      "NORAD_PELIKO5=99001\nNORAD_ORVANIX=99002\n");
  ui::Form1& window = *live.fixture.window;
  live::SidsSender sender(forwarding::SetUpSids(window.SidsKeys()), window.CaptureFolder());
  ui::AttachForwarding(sender, live.client, window);
  QAction* forward = live.fixture.Find<QAction>("MnuForwardSids");
  ASSERT_NE(forward, nullptr);
  EXPECT_TRUE(forward->isChecked());

  ui_test::Click(live.Box());
  ASSERT_TRUE(RunEventsUntil([&] { return sender.Counts().sent == 4; }));
  window.Timer1_Timer();
  EXPECT_EQ(live.ConnectionText(), "Connected   SiDS: 4 sent, 0 waiting, 0 failed");

  forward->trigger();
  EXPECT_FALSE(forward->isChecked());
  EXPECT_FALSE(sender.Enabled());
  EXPECT_EQ(live.ConnectionText(), "Connected");
}

TEST(LiveWindow, ForwardingWithoutAStationStaysOffAndSaysWhy) {
  LiveWindow live(test_support::UnusedPort(), "CALLSIGN=DL1ABC\n");
  ui::Form1& window = *live.fixture.window;
  live::SidsSender sender(forwarding::SetUpSids(window.SidsKeys()), window.CaptureFolder());
  ui::AttachForwarding(sender, live.client, window);
  QAction* forward = live.fixture.Find<QAction>("MnuForwardSids");
  EXPECT_FALSE(forward->isChecked());

  forward->trigger();
  EXPECT_FALSE(forward->isChecked());
  EXPECT_EQ(live.fixture.Find<QLineEdit>("Text4")->text(),
            "SiDS forwarding off: conf.ini sets no LATITUDE");
}

}  // namespace
