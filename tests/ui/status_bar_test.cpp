// The status bar below the client area: sources, outputs and limits, each its line and tooltip
// from the station's status; and the status line as the message area, where a failure stands
// across the per-frame messages until the operator dismisses it.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/status_line.hpp"
#include "tests/ui/window_fixture.hpp"
#include "ui/status_bar_view.hpp"

namespace {

using ui_test::WindowFixture;

const std::string kRefused = "cannot connect to 127.0.0.1:8101: connection refused";

core::SourceStatus Source(std::string name, core::SourceState state, std::uint64_t beacons,
                          std::string failure = {}) {
  core::SourceStatus source;
  source.name = std::move(name);
  source.state = state;
  if (state == core::SourceState::kConnected) source.since = "2026-12-14 17:19:30 UTC";
  source.pass_beacons = beacons;
  source.last_failure = std::move(failure);
  return source;
}

class StatusBar : public testing::Test {
 protected:
  StatusBar() {
    QFile file(folder.filePath(QStringLiteral("limits.ini")));
    file.open(QIODevice::WriteOnly);
    file.write("Battery Volt = 3300, 3500, 4100, 4300\n");
    file.close();
    conf = "LIMITS=" + file.fileName().toStdString() + "\n";
    f = std::make_unique<WindowFixture>(&conf);
  }

  ui::StatusSectionLabel* Section(const char* name) const {
    return f->Find<ui::StatusSectionLabel>(QString::fromLatin1(name));
  }
  QColor TextColour(const QWidget* widget) const {
    return widget->palette().color(QPalette::WindowText);
  }

  QTemporaryDir folder;
  std::string conf;
  std::unique_ptr<WindowFixture> f;
};

TEST_F(StatusBar, SectionsShowSourcesOutputsAndLimitsWithTheirProblemsInTheFailureColour) {
  ASSERT_NE(Section("StatusSources"), nullptr);
  // Nothing to say yet: the bar is there, its sections hidden.
  EXPECT_TRUE(f->window->statusBar()->isVisible());
  for (const char* name : {"StatusSources", "StatusOutputs", "StatusLimits"}) {
    EXPECT_FALSE(Section(name)->isVisible()) << name;
  }
  const QColor plain = TextColour(f->window->statusBar());

  core::StationStatus& status = f->session.status;
  status.sources = {Source("127.0.0.1:8001", core::SourceState::kConnected, 100),
                    Source("127.0.0.1:8101", core::SourceState::kFailed, 0, kRefused),
                    Source("/dev/ttyUSB0", core::SourceState::kConnected, 57)};
  status.beacons = 157;
  core::OutputStatus sids;
  sids.enabled = true;
  sids.sent = 412;
  core::OutputStatus influx = sids;
  influx.sent = 0;
  influx.waiting = 3;
  influx.failing = true;
  influx.last_failure = "404 database not found";
  core::OutputOf(status, core::Output::kSids) = sids;
  core::OutputOf(status, core::Output::kInflux) = influx;
  f->Decode(1, [](tools::BeaconFields& fields, int) { tools::SetChannel(fields, 7, 4200); });
  f->session.alarms.CatchUp(f->session);
  f->window->RenderFields();

  const ui::StatusSectionLabel* sources = Section("StatusSources");
  EXPECT_TRUE(sources->isVisible());
  EXPECT_EQ(sources->Text().toStdString(), "2 of 3 connected, 157 beacons; " + kRefused);
  EXPECT_TRUE(sources->toolTip().contains(
      "127.0.0.1:8001: connected since 2026-12-14 17:19:30 UTC, 100 beacons"));
  EXPECT_TRUE(sources->toolTip().contains(QString::fromStdString("127.0.0.1:8101: down")));
  EXPECT_TRUE(sources->toolTip().contains("/dev/ttyUSB0: connected"));
  const QColor problem = TextColour(sources);
  EXPECT_NE(problem, plain);
  EXPECT_GT(problem.red(), problem.green() + problem.blue());

  const ui::StatusSectionLabel* outputs = Section("StatusOutputs");
  EXPECT_EQ(
      outputs->Text(),
      QStringLiteral("SiDS 412 sent, 0 waiting | InfluxDB 3 waiting: 404 database not found"));
  EXPECT_TRUE(outputs->toolTip().contains("last failure: 404 database not found"));
  EXPECT_EQ(TextColour(outputs), problem);

  const ui::StatusSectionLabel* limits = Section("StatusLimits");
  EXPECT_EQ(limits->Text(), QStringLiteral("PELIKO-5: 1 out of limits"));
  EXPECT_TRUE(limits->toolTip().contains("persistence"));
  EXPECT_EQ(TextColour(limits), problem);
  // The limits have their section: the status line is left to the messages.
  EXPECT_FALSE(f->Find<QLineEdit>(QStringLiteral("Text4"))->text().contains("out of limits"));

  // The source back and the database found: the colours go.
  status.sources[1] = Source("127.0.0.1:8101", core::SourceState::kConnected, 0, kRefused);
  core::OutputOf(status, core::Output::kInflux)->failing = false;
  f->window->RenderFields();
  EXPECT_EQ(sources->Text(), QStringLiteral("3 of 3 connected, 157 beacons"));
  EXPECT_EQ(TextColour(sources), plain);
  EXPECT_EQ(TextColour(outputs), plain);
}

// The connection text speaks for every source, its lamp yellow while one is away.
TEST_F(StatusBar, ConnectionTextAndLampDescribeAllSources) {
  core::StationStatus& status = f->session.status;
  status.sources = {Source("127.0.0.1:8001", core::SourceState::kConnected, 100),
                    Source("127.0.0.1:8101", core::SourceState::kFailed, 0, kRefused),
                    Source("127.0.0.1:8002", core::SourceState::kConnected, 57)};
  status.beacons = 157;
  f->window->Timer1_Timer();
  const auto* text = f->Find<QLabel>(QStringLiteral("Label2"));
  EXPECT_EQ(text->text(), QStringLiteral("2 of 3 connected, 157 beacons"));
  EXPECT_EQ(text->toolTip().count('\n'), 2);  // a line per source
  EXPECT_TRUE(text->toolTip().contains(QString::fromStdString(kRefused)));
  EXPECT_EQ(f->Find<QFrame>(QStringLiteral("Shape10"))->palette().color(QPalette::Window),
            QColor(255, 255, 0));
}

// The window grows by the status bar: the client area keeps its classic size.
TEST_F(StatusBar, LiesBelowTheClassicClientArea) {
  const QWidget* client = f->window->ClientArea();
  const QStatusBar* bar = f->window->statusBar();
  EXPECT_EQ(client->size(), QSize(ui::kClientWidth, ui::kClientHeight));
  EXPECT_GE(bar->geometry().top(), client->geometry().bottom());
}

class MessageArea : public testing::Test {
 protected:
  QLineEdit* Line() const { return f.Find<QLineEdit>(QStringLiteral("Text4")); }
  QColor Colour() const { return Line()->palette().color(QPalette::Text); }
  QAction* Dismiss() const {
    return f.window->findChild<QAction*>(QStringLiteral("DismissMessage"));
  }
  // The button the dismiss action puts at the line's right end.
  QToolButton* DismissButton() const {
    for (QToolButton* button : Line()->findChildren<QToolButton*>()) {
      if (button->defaultAction() == Dismiss()) return button;
    }
    return nullptr;
  }
  // A live frame's message, as the capture writes it after every frame.
  void PerFrameMessage(const std::string& text) {
    f.session.display.status_line = text;
    f.window->RenderFields();
  }

  WindowFixture f;
};

TEST_F(MessageArea, AFailureStandsAcrossPerFrameMessagesUntilDismissed) {
  PerFrameMessage("255 bytes have been added to day.kss");
  const QColor plain = Colour();
  ASSERT_NE(Dismiss(), nullptr);
  EXPECT_FALSE(Dismiss()->isVisible());
  ASSERT_NE(DismissButton(), nullptr);
  EXPECT_FALSE(DismissButton()->isVisible());

  core::ShowFailure(f.session.display, kRefused);
  f.window->RenderFields();
  PerFrameMessage("2 beacons have been added to day.kss");
  PerFrameMessage("3 beacons have been added to day.kss");
  EXPECT_EQ(Line()->text().toStdString(), kRefused);
  EXPECT_NE(Colour(), plain);
  EXPECT_TRUE(Dismiss()->isVisible());
  EXPECT_TRUE(Line()->toolTip().contains("Newest message: 3 beacons have been added"));

  QToolButton* button = DismissButton();
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  ui_test::Click(button);
  EXPECT_EQ(Line()->text(), QStringLiteral("3 beacons have been added to day.kss"));
  EXPECT_EQ(Colour(), plain);
  EXPECT_FALSE(Dismiss()->isVisible());
}

TEST_F(MessageArea, ANewerFailureTakesThePlaceAndEscDismissesIt) {
  PerFrameMessage("255 bytes have been added to day.kss");
  core::ShowFailure(f.session.display, kRefused);
  PerFrameMessage("2 beacons have been added to day.kss");
  const std::string alarm = "STALE 2022-07-20 10:01:35.000 UTC PELIKO-5: no beacon for 95 s";
  core::ShowFailure(f.session.display, alarm);
  f.window->RenderFields();
  EXPECT_EQ(Line()->text().toStdString(), alarm);

  f.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
  QTest::keyClick(f.window.get(), Qt::Key_Escape);
  EXPECT_EQ(Line()->text(), QStringLiteral("2 beacons have been added to day.kss"));
  EXPECT_FALSE(core::ShowsFailure(f.session.display));
}

}  // namespace
