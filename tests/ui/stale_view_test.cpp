// A satellite whose beacons stop is shown stale: its value fields greyed after three of its
// Beacon Periods without a beacon, on the window's fake clock, and normal again at its next one.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <string>

#include "core/session.hpp"
#include "live/alarm_outlet.hpp"
#include "live/live_client.hpp"
#include "settings/folders.hpp"
#include "sources/live_frame_handler.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/fake_platform.hpp"
#include "tools/beacon_builder.hpp"
#include "ui/classic_frame.hpp"
#include "ui/form1.hpp"
#include "ui/live_attachment.hpp"
#include "ui/qt_platform.hpp"

namespace {

// 2022-07-20 10:00:00 UTC; the fake clock's zone is UTC.
constexpr std::int64_t kStart = 1658311200000;

int BeaconPeriodChannel() {
  for (int c = 0; c < core::kChannelCount; ++c) {
    if (core::kFieldTable[static_cast<std::size_t>(c)].caption == "Beacon Period") return c;
  }
  return -1;
}

// The window over a session whose clock the test sets, with the stale rule wired in as the
// program wires it and the client's connection taken as up.
struct StaleWindow {
  StaleWindow() {
    QFile(folder.filePath(QString::fromLatin1(settings::kPortableMarker)))
        .open(QIODevice::WriteOnly);
    window = std::make_unique<ui::Form1>(session, qt_platform, folder.path());
    client = std::make_unique<live::LiveClient>(session, window->CaptureFolder());
    ui::AttachAlarms(outlet, command, *client, *window);
    outlet.SetSourceConnected([] { return true; });
    window->show();
  }

  // A beacon of PELIKO-5 with a 30 s period arrives live at `at_ms`.
  void Arrive(std::int64_t at_ms) {
    clock.local_millis = at_ms;
    tools::BeaconFields fields;
    fields.source = "TK9WMA";
    tools::SetChannel(fields, BeaconPeriodChannel(), 30);
    tools::SetChannel(fields, 7, 4000);
    const std::vector<std::uint8_t> beacon = tools::MakeBeacon(fields);
    sources::HandleLiveFrame(session,
                             test_support::KissEncode(0, std::string(beacon.begin(), beacon.end())),
                             window->CaptureFolder(), state);
    window->KissSocket_DataArrival();
  }

  // The timer's tick at `at_ms`.
  void Tick(std::int64_t at_ms) {
    clock.local_millis = at_ms;
    outlet.CheckStale();
  }

  QString Badge() const {
    return window->findChild<ui::ClassicFrame*>(QStringLiteral("Frame2"))->Caption();
  }

  QColor ValueText(int channel) const {
    return window->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(channel))
        ->palette()
        .color(QPalette::Text);
  }

  QTemporaryDir folder;
  ui::QtPlatform qt_platform;
  test_support::FakePlatform clock;
  core::Session session{clock, core::RegionalDateFormat("C")};
  std::unique_ptr<ui::Form1> window;
  std::unique_ptr<live::LiveClient> client;
  live::AlarmOutlet outlet{session};
  live::AlarmCommand command{"", session.date_format};
  sources::LiveStreamState state;
};

TEST(StaleView, FieldsGreyAfterThreePeriodsAndNormalAtTheNextBeacon) {
  StaleWindow w;
  w.Arrive(kStart);
  const QColor normal = w.ValueText(7);
  ASSERT_EQ(w.window->findChild<QLineEdit*>(QStringLiteral("Text1_7"))->text(),
            QStringLiteral("4000"));

  w.Tick(kStart + 90000);  // exactly three periods: not yet
  EXPECT_EQ(w.ValueText(7), normal);
  w.Tick(kStart + 95000);
  const QColor greyed = w.ValueText(7);
  EXPECT_NE(greyed, normal);
  EXPECT_EQ(w.ValueText(0), greyed);  // every field of the satellite
  // Greyed as the palette greys disabled text: never the field's white or level background.
  EXPECT_EQ(greyed, w.window->palette().color(QPalette::Disabled, QPalette::Text));
  EXPECT_EQ(w.session.display.status_line,
            "STALE 2022-07-20 10:01:35.000 UTC PELIKO-5: no beacon for 95 s (period 30 s)");

  w.Arrive(kStart + 120000);
  EXPECT_EQ(w.ValueText(7), normal);
  const std::string log =
      w.session.display.frame_log.Line(w.session.display.frame_log.LineCount() - 1);
  EXPECT_EQ(log, "FRESH 2022-07-20 10:02:00.000 UTC PELIKO-5: beacon after 120 s");
}

// Beside its values, a stale satellite says how long it has been silent, counting on with the
// window's timer; the badge goes at its next beacon.
TEST(StaleView, BadgeSaysWhenTheSatelliteWasLastHeard) {
  StaleWindow w;
  w.Arrive(kStart);
  EXPECT_EQ(w.Badge(), QString());
  w.Tick(kStart + 95000);
  w.window->Timer1_Timer();
  EXPECT_EQ(w.Badge(), QStringLiteral("STALE, last heard 1 min ago"));
  w.clock.local_millis = kStart + 3 * 3600 * 1000 + 5000;
  w.window->Timer1_Timer();
  EXPECT_EQ(w.Badge(), QStringLiteral("STALE, last heard 3 hours ago"));
  w.Arrive(kStart + 3 * 3600 * 1000 + 10000);
  EXPECT_EQ(w.Badge(), QString());
}

}  // namespace
