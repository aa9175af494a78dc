// The window's web view: with HTTP_PORT in conf.ini the window serves its records and status
// as the recorder does, behind the token; an address open to the network without a token is
// refused on the status line and nothing listens.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <optional>
#include <string>

#include "exports/jsonl_export.hpp"
#include "tests/live/live_test_support.hpp"
#include "tests/ui/window_fixture.hpp"
#include "tools/kiss_test_server.hpp"
#include "ui/live_attachment.hpp"

namespace {

using test_support::RunEventsUntil;

quint16 FreePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// One GET on the event loop the window serves from; the whole answer, or "" when none came.
std::string Get(quint16 port, const std::string& target, const std::string& token) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: station\r\nConnection: close\r\n";
  if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
  socket.write(QByteArray::fromStdString(request + "\r\n"));
  QByteArray answer;
  RunEventsUntil([&] {
    answer += socket.readAll();
    return socket.state() == QAbstractSocket::UnconnectedState;
  });
  return answer.toStdString();
}

struct WebWindow {
  explicit WebWindow(const std::string& conf_lines)
      : conf(conf_lines),
        fixture(&conf),
        client(fixture.session, fixture.window->ProgramFolder(), &fixture.window->StateTimer()) {
    ui::AttachToWindow(client, *fixture.window);
    ui::AttachWebView(view, client, *fixture.window);
  }
  std::string conf;
  ui_test::WindowFixture fixture;
  live::LiveClient client;
  std::optional<web::StationWebView> view;
};

TEST(WindowWebView, ServesTheBeaconsTheWindowShowsBehindTheToken) {
  tools::KissTestServer server(tools::KissFeedOptions{.rate = 50, .count = 4});
  const quint16 kiss_port = server.Listen();
  // A port another program took between the probe and the window is tried again.
  std::unique_ptr<WebWindow> live;
  quint16 port = 0;
  for (int attempt = 0; attempt < 10 && !(live && live->view); ++attempt) {
    port = FreePort();
    live = std::make_unique<WebWindow>(
        "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(kiss_port) +
        "\nHTTP_PORT=" + std::to_string(port) + "\nHTTP_TOKEN=s3cret\n");
  }
  ASSERT_TRUE(live->view.has_value());

  ui_test::Click(live->fixture.Find<QCheckBox>("Check5"));
  ASSERT_TRUE(RunEventsUntil([&] { return live->fixture.session.status.beacons == 4; }, 20000));

  EXPECT_NE(Get(port, "/api/status", "").find("HTTP/1.1 401"), std::string::npos);
  const std::string status = Get(port, "/api/status", "s3cret");
  EXPECT_NE(status.find("HTTP/1.1 200"), std::string::npos) << status;
  EXPECT_NE(status.find("\"beacons\": 4"), std::string::npos) << status;
  const std::string latest = Get(port, "/api/latest", "s3cret");
  const core::TelemetryRecord* newest =
      live->fixture.session.records.Slot(live->fixture.session.RecordCount());
  ASSERT_NE(newest, nullptr);
  // The newest record the window holds is the one served for its satellite.
  const std::optional<std::string> time =
      exports::JsonTime(newest->rx_time.view(), live->fixture.session.date_format);
  ASSERT_TRUE(time.has_value());
  EXPECT_NE(latest.find("\"time\": \"" + *time + "\""), std::string::npos) << latest;
  EXPECT_NE(latest.find("\"receiver\": \"127.0.0.1:" + std::to_string(kiss_port) + "\""),
            std::string::npos)
      << latest;
}

TEST(WindowWebView, AnOpenAddressWithoutATokenIsRefusedOnTheStatusLine) {
  WebWindow live("HTTP_PORT=" + std::to_string(FreePort()) + "\nHTTP_ADDRESS=0.0.0.0\n");
  EXPECT_FALSE(live.view.has_value());
  const std::string line = live.fixture.Find<QLineEdit>("Text4")->text().toStdString();
  EXPECT_NE(line.find("HTTP_TOKEN"), std::string::npos) << line;
}

}  // namespace
