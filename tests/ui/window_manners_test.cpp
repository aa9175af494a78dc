// Small manners of the main window: every control says what it does when pointed at, and a Go to
// that succeeds takes back the complaint about the one before.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <optional>
#include <string>

#include "tests/ui/window_fixture.hpp"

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
