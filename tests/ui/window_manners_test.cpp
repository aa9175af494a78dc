// Small manners of the main window: every control says what it does when pointed at, and a Go to
// that succeeds takes back the complaint about the one before.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <optional>
#include <string>

#include "tests/ui/window_fixture.hpp"
#include "ui/classic_frame.hpp"

namespace {

using ui_test::WindowFixture;

TEST(WindowTooltips, EveryControlSaysWhatItDoes) {
  WindowFixture f;
  int controls = 0;
  for (QAbstractButton* button : f.window->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(f.window.get())) continue;
    ++controls;
    EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
  }
  EXPECT_GE(controls, 34 + 3);  // the channel buttons, TCP client, B and S
  for (const char* name : {"Shape10", "HScroll1", "Text2", "SplitHandle"}) {
    auto* control = f.Find<QWidget>(QString::fromLatin1(name));
    ASSERT_NE(control, nullptr) << name;
    EXPECT_FALSE(control->toolTip().isEmpty()) << name;
  }
  auto* tabs = f.Find<QTabBar>(QStringLiteral("SSTab1Strip"));
  for (int i = 0; i < tabs->count(); ++i) EXPECT_FALSE(tabs->tabToolTip(i).isEmpty()) << i;
}

struct GoToCase {
  const char* name;
  std::string before;  // the status line before the successful Go to
  bool cleared;
};

class GoToStatus : public testing::TestWithParam<GoToCase> {};

TEST_P(GoToStatus, ASuccessTakesBackTheComplaintOfTheAttemptBefore) {
  WindowFixture f;
  f.Decode(12, [](tools::BeaconFields& fields, int i) { tools::SetChannel(fields, 4, i); });
  std::string before = GetParam().before;
  if (before.empty()) {
    // A real failed attempt writes the complaint.
    f.window->SetGoToQuestion(
        [] { return std::optional<QString>(QStringLiteral("no such thing")); });
    f.window->MnuGoTo_Click();
    before = f.session.display.status_line;
    ASSERT_EQ(before.rfind("Go to: ", 0), 0u) << before;
  } else {
    f.session.display.status_line = before;
  }
  f.window->SetGoToQuestion([] { return std::optional<QString>(QStringLiteral("7")); });
  f.window->MnuGoTo_Click();
  EXPECT_EQ(f.session.display.navigator.value, 7);
  EXPECT_EQ(f.Find<QLineEdit>(QStringLiteral("Text4"))->text().toStdString(),
            GetParam().cleared ? std::string() : before);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, GoToStatus,
    testing::Values(GoToCase{"FailedGoTo", "", true},
                    // Other news stays: it is not about where the operator went.
                    GoToCase{"ExportNote", "sample_decoded.csv written", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct CaptionCase {
  core::SatelliteFilter filter;
  const char* ending;  // what the caption ends with
};

class ChartCaption : public testing::TestWithParam<CaptionCase> {};

TEST_P(ChartCaption, NamesTheSatelliteShownAlone) {
  WindowFixture f;
  f.Decode(6, [](tools::BeaconFields& fields, int i) {
    fields.source = i % 2 == 0 ? "TK9WMB" : "TK9WMA";
  });
  f.window->MnuSatellites_Click(GetParam().filter);
  f.window->Option1_Click(4);
  const QString caption = f.Find<ui::ClassicFrame>(QStringLiteral("Frame1"))->Caption();
  EXPECT_TRUE(caption.startsWith(QStringLiteral("Number Resets"))) << caption.toStdString();
  EXPECT_TRUE(caption.endsWith(QLatin1String(GetParam().ending))) << caption.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Filters, ChartCaption,
    testing::Values(CaptionCase{core::SatelliteFilter::kBoth, "Resets"},
                    CaptionCase{core::SatelliteFilter::kPeliko5, " - PELIKO-5 only"},
                    CaptionCase{core::SatelliteFilter::kOrvanix, " - ORVANIX only"}));

}  // namespace

namespace {

QColor StatusColour(const WindowFixture& f) {
  return f.Find<QLineEdit>(QStringLiteral("Text4"))->palette().color(QPalette::Text);
}

// A failure is told at a glance; the next message, a success, is shown plainly again.
TEST(StatusLineColour, AFailureStandsOutUntilTheNextMessage) {
  WindowFixture f;
  f.Decode(5, [](tools::BeaconFields& fields, int i) { tools::SetChannel(fields, 4, i); });
  f.window->Option1_Click(4);
  const QColor plain = StatusColour(f);

  const QString missing_folder = f.folder.filePath(QStringLiteral("gone/chart.png"));
  f.window->SetSaveChartQuestion([&] { return std::optional<QString>(missing_folder); });
  f.window->SaveChart_Click();
  ASSERT_EQ(f.session.display.status_line.rfind("chart not saved to ", 0), 0u);
  const QColor failure = StatusColour(f);
  EXPECT_NE(failure, plain);
  EXPECT_GT(failure.red(), failure.green() + failure.blue());  // red on the white field

  const QString saved = f.folder.filePath(QStringLiteral("chart.png"));
  f.window->SetSaveChartQuestion([&] { return std::optional<QString>(saved); });
  f.window->SaveChart_Click();
  ASSERT_EQ(f.session.display.status_line.rfind("chart saved to ", 0), 0u);
  EXPECT_EQ(StatusColour(f), plain);

  f.window->SetGoToQuestion([] { return std::optional<QString>(QStringLiteral("no such")); });
  f.window->MnuGoTo_Click();
  EXPECT_EQ(StatusColour(f), failure);
}

// Every source's reception time in one form: a SatNOGS export's, without milliseconds, too.
TEST(ReceptionTimeLabel, OneFormWhateverTheSourceWrote) {
  WindowFixture f;
  f.Decode(1, [](tools::BeaconFields&, int) {});
  f.session.current_rx_time = "2022-07-20 10:11:12";  // as a SatNOGS export line gives it
  f.session.frame_buffer.Store(1, tools::MakeBeacon(tools::BeaconFields{}));
  core::DecodeFrame(f.session);
  f.window->Render();
  f.window->HScroll1_Change(2);
  EXPECT_EQ(f.Find<QLabel>(QStringLiteral("Label4"))->text(),
            QStringLiteral("RX Timestamp: 2022-07-20 10:11:12.000 UTC"));
}

}  // namespace
