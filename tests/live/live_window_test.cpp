// The live client in the real main window: the operator ticks "TCP client" and watches beacons
// from our KISS test server arrive, then clears the box.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <memory>

#include "tests/dashboards/dashboard_servers.hpp"
#include "tests/live/live_test_support.hpp"
#include "tests/live/sids_test_server.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/ui/window_fixture.hpp"
#include "tools/kiss_test_server.hpp"
#include "ui/chart_view.hpp"
#include "ui/live_attachment.hpp"
#include "ui/sources_dialog.hpp"
#include "ui/status_bar_view.hpp"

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
  // The status bar's sections (ui/status_bar_view.hpp).
  QString Section(const char* name) const {
    return fixture.Find<ui::StatusSectionLabel>(QString::fromLatin1(name))->Text();
  }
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
  EXPECT_TRUE(live.ConnectionText().startsWith("Connected since "))
      << live.ConnectionText().toStdString();
  EXPECT_TRUE(live.ConnectionText().endsWith(" UTC, 8 beacons"))
      << live.ConnectionText().toStdString();
  EXPECT_EQ(live.Lamp(), QColor(0, 255, 0));
  EXPECT_TRUE(live.fixture.Find<QLineEdit>("Text4")->text().contains(" bytes have been added to " +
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
  // The status line names the address, the reason and the wait before the next attempt.
  const QString status = live.fixture.Find<QLineEdit>("Text4")->text();
  EXPECT_TRUE(status.startsWith(
      QString::fromStdString("cannot connect to " + live.client.Socket().Address() + ": ")))
      << status.toStdString();
  EXPECT_TRUE(status.endsWith("; trying again in 2 s")) << status.toStdString();
}

// An unattended pass: the server goes away in the middle and comes back on the same port; the
// window reconnects without the operator and goes on counting the new pass. (The waits are
// shortened here; their growth is the rule's own test.)
TEST(LiveWindow, ReconnectsByItselfWhenTheServerComesBack) {
  auto first = std::make_unique<tools::KissTestServer>(
      tools::KissFeedOptions{.rate = 50, .count = 3, .timestamps = true});
  const quint16 port = first->Listen();
  ASSERT_NE(port, 0);
  LiveWindow live(port);
  live.client.SetReconnectWait(
      sources::LiveReconnectWait(std::chrono::milliseconds{50}, std::chrono::milliseconds{200}));
  core::Session& session = live.fixture.session;
  auto* status = live.fixture.Find<QLineEdit>("Text4");
  const std::string address = "127.0.0.1:" + std::to_string(port);

  ui_test::Click(live.Box());
  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 3; }));
  live.fixture.window->Timer1_Timer();
  EXPECT_TRUE(live.ConnectionText().endsWith(" UTC, 3 beacons"))
      << live.ConnectionText().toStdString();

  first.reset();  // the server goes away, its connection with it
  ASSERT_TRUE(RunEventsUntil([&] {
    return status->text().startsWith(QString::fromStdString("cannot connect to " + address));
  }));
  EXPECT_TRUE(status->text().contains("; trying again in ")) << status->text().toStdString();
  EXPECT_EQ(live.Lamp(), QColor(255, 0, 0));

  tools::KissTestServer second(tools::KissFeedOptions{.rate = 50, .count = 2, .timestamps = true});
  ASSERT_EQ(second.Listen(port), port);
  ASSERT_TRUE(RunEventsUntil([&] { return session.RecordCount() == 5; }));
  live.fixture.window->Timer1_Timer();
  EXPECT_TRUE(live.Box()->isChecked());
  EXPECT_EQ(live.Lamp(), QColor(0, 255, 0));
  EXPECT_TRUE(live.ConnectionText().endsWith(" UTC, 2 beacons"))
      << live.ConnectionText().toStdString();
  EXPECT_EQ(second.ConnectionsAccepted(), 1);

  // Cleared, the window says so and no attempt is pending.
  ui_test::Click(live.Box());
  EXPECT_EQ(status->text().toStdString(), "disconnected from " + address);
  EXPECT_FALSE(live.client.PendingRetry());
  EXPECT_EQ(live.ConnectionText(), "Closed");
}

// The window's forwarding: "Forward to SatNOGS DB" starts as SIDS_SUBMIT says, the queue shows
// in the status bar's outputs, and clearing the command stops forwarding for the session.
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
  EXPECT_TRUE(live.ConnectionText().startsWith("Connected since "))
      << live.ConnectionText().toStdString();
  EXPECT_TRUE(live.ConnectionText().endsWith(" UTC, 4 beacons"))
      << live.ConnectionText().toStdString();
  EXPECT_EQ(live.Section("StatusOutputs"), QStringLiteral("SiDS 4 sent, 0 waiting"));

  forward->trigger();
  EXPECT_FALSE(forward->isChecked());
  EXPECT_FALSE(sender.Enabled());
  EXPECT_EQ(live.Section("StatusOutputs"), QStringLiteral("outputs off"));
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

// The dashboards in the window: "Publish to MQTT" starts on with MQTT_URL set, its queue shows
// in the status bar's outputs, clearing it stops publishing; "Write to InfluxDB" without
// INFLUX_URL stays off and says why.
TEST(LiveWindow, DashboardCommandsStartWithTheirKeysAndTheQueueShows) {
  test_support::TempFolder broker_data;
  test_support::MosquittoServer broker(broker_data.Folder());
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 50, .count = 4});
  LiveWindow live(server.Listen(), "CALLSIGN=DL1ABC\nMQTT_URL=" + broker.Url() + "\n");
  ui::Form1& window = *live.fixture.window;
  forwarding::StationOutputs outputs(window.DashboardKeys(), "DL1ABC",
                                     {window.CaptureFolder(), {}, {}, "testhost"});
  live::DashboardFeed feed(live.fixture.session, outputs);
  ui::AttachDashboards(feed, outputs, live.client, window);
  QAction* mqtt = live.fixture.Find<QAction>("MnuPublishMqtt");
  QAction* influx = live.fixture.Find<QAction>("MnuWriteInflux");
  ASSERT_NE(mqtt, nullptr);
  ASSERT_NE(influx, nullptr);
  EXPECT_TRUE(mqtt->isChecked());
  EXPECT_FALSE(influx->isChecked());

  ui_test::Click(live.Box());
  ASSERT_TRUE(RunEventsUntil(
      [&] { return live.Section("StatusOutputs").contains("MQTT 4 sent, 0 waiting"); }, 20000))
      << live.Section("StatusOutputs").toStdString();

  mqtt->trigger();
  EXPECT_FALSE(mqtt->isChecked());
  EXPECT_FALSE(outputs.Enabled(forwarding::Dashboard::kMqtt));
  influx->trigger();
  EXPECT_FALSE(influx->isChecked());
  EXPECT_EQ(live.fixture.Find<QLineEdit>("Text4")->text(),
            "InfluxDB off: conf.ini sets no INFLUX_URL");
}

}  // namespace

namespace {

// Two further sources: a second server that serves the pass, and a TNC that is not plugged in.
// The connection text and the lamp speak for all three (the lamp yellow: one of three
// connected), the status bar names each source down with its reason.
TEST(LiveWindowSources, TextAndLampTellHowManyAreConnectedAndTheLampsClickListsEverySource) {
  tools::KissTestServer second(tools::KissFeedOptions{.rate = 50, .count = 3});
  const quint16 second_port = second.Listen();
  test_support::TempFolder folder;
  const std::string missing = folder.Folder() + "/ttyUSB9";
  LiveWindow live(test_support::UnusedPort(),
                  "SOURCE=tcp://127.0.0.1:" + std::to_string(second_port) +
                      "\nSOURCE=serial:" + missing + "?baud=1200\n");
  ASSERT_EQ(live.client.SourceCount(), 3u);
  ui_test::Click(live.Box());
  ASSERT_TRUE(RunEventsUntil([&] { return live.fixture.session.RecordCount() == 3; }));
  ASSERT_TRUE(RunEventsUntil([&] { return live.client.Socket().State() == 9; }));
  ASSERT_TRUE(RunEventsUntil([&] { return live.client.Link(2).State() == 9; }));
  live.fixture.window->Timer1_Timer();
  EXPECT_EQ(live.Lamp(), QColor(255, 255, 0));
  EXPECT_EQ(live.ConnectionText(), QStringLiteral("1 of 3 connected, 3 beacons"));
  const QString sources = live.Section("StatusSources");
  EXPECT_TRUE(sources.startsWith("1 of 3 connected, 3 beacons; cannot connect to " +
                                 QString::fromStdString(live.client.Socket().Address())))
      << sources.toStdString();
  EXPECT_TRUE(
      sources.endsWith(QString::fromStdString("; cannot open " + missing + ": no such device")))
      << sources.toStdString();
  EXPECT_EQ(live.fixture.Find<QLabel>("Label2")->toolTip().count('\n'), 2);

  QFrame* lamp = live.fixture.Find<QFrame>("Shape10");
  QTest::mouseClick(lamp, Qt::LeftButton);
  auto* dialog = live.fixture.window->findChild<ui::SourcesDialog*>("SourcesDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  const QTreeWidget& rows = dialog->Rows();
  ASSERT_EQ(rows.topLevelItemCount(), 3);
  const auto cell = [&rows](int row, int column) {
    return rows.topLevelItem(row)->text(column).toStdString();
  };
  EXPECT_EQ(cell(0, ui::SourcesDialog::kState), "Error");
  EXPECT_TRUE(cell(0, ui::SourcesDialog::kLastFailure).ends_with(": connection refused"));
  EXPECT_EQ(cell(1, ui::SourcesDialog::kName), "127.0.0.1:" + std::to_string(second_port));
  EXPECT_EQ(cell(1, ui::SourcesDialog::kState), "Connected");
  EXPECT_TRUE(cell(1, ui::SourcesDialog::kPass).ends_with(", 3 beacons")) << cell(1, 2);
  EXPECT_EQ(cell(2, ui::SourcesDialog::kName), missing);
  EXPECT_EQ(cell(2, ui::SourcesDialog::kLastFailure),
            "cannot open " + missing + ": no such device");

  // Clearing the box closes every source.
  ui_test::Click(live.Box());
  EXPECT_EQ(live.Lamp(), QColor(192, 192, 192));
  EXPECT_EQ(live.ConnectionText(), QStringLiteral("Closed"));
}

}  // namespace
