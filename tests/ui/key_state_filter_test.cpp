#include "ui/key_state_filter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace {

using core::Key;

// One step of a sequence: an input event, or a query with the answer it must give.
enum class Step {
  kShiftDown,
  kShiftUp,
  kShiftRepeat,
  kRightDown,
  kRightUp,
  kClickWithShift,
  kClickAlone,
  kQuery
};

struct KeyCase {
  const char* name;
  Key key;
  std::vector<std::pair<Step, std::int16_t>> steps;  // the answer counts for kQuery only
  friend void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }
};

class KeyState : public testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override {
    qApp->installEventFilter(&filter_);
    widget_.resize(100, 100);
    widget_.show();
  }
  void TearDown() override { qApp->removeEventFilter(&filter_); }

  void Play(Step step) {
    switch (step) {
      case Step::kShiftDown:
        QTest::keyPress(&widget_, Qt::Key_Shift);
        break;
      case Step::kShiftUp:
        QTest::keyRelease(&widget_, Qt::Key_Shift);
        break;
      case Step::kShiftRepeat: {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
        QApplication::sendEvent(&widget_, &repeat);
        break;
      }
      case Step::kRightDown:
        QTest::mousePress(&widget_, Qt::RightButton);
        break;
      case Step::kRightUp:
        QTest::mouseRelease(&widget_, Qt::RightButton);
        break;
      case Step::kClickWithShift:
        QTest::mouseClick(&widget_, Qt::LeftButton, Qt::ShiftModifier);
        break;
      case Step::kClickAlone:
        QTest::mouseClick(&widget_, Qt::LeftButton);
        break;
      case Step::kQuery:
        break;
    }
  }

  ui::KeyStateFilter filter_;
  QWidget widget_;
};

TEST_P(KeyState, AnswersDownAndNewlyPressed) {
  const KeyCase& c = GetParam();
  int query = 0;
  for (const auto& [step, expected] : c.steps) {
    if (step == Step::kQuery) {
      EXPECT_EQ(filter_.Query(c.key), expected) << "query " << query;
      ++query;
    } else {
      Play(step);
    }
  }
}

constexpr std::int16_t kNew = core::kKeyDownNewlyPressed;
constexpr std::int16_t kHeld = core::kKeyDownAlreadyReported;
constexpr auto kQ = Step::kQuery;

const KeyCase kCases[] = {
    {"UpIsZero", Key::kShift, {{kQ, 0}}},
    {"PressIsReportedOnceThenHeld",
     Key::kShift,
     {{Step::kShiftDown, 0}, {kQ, kNew}, {kQ, kHeld}, {kQ, kHeld}}},
    {"ReleaseIsZeroAndAPressBeforeTheQueryIsNotKept",
     Key::kShift,
     {{Step::kShiftDown, 0}, {Step::kShiftUp, 0}, {kQ, 0}, {Step::kShiftDown, 0}, {kQ, kNew}}},
    {"RepeatOfAHeldKeyIsNoNewPress",
     Key::kShift,
     {{Step::kShiftDown, 0}, {kQ, kNew}, {Step::kShiftRepeat, 0}, {kQ, kHeld}}},
    // Shift pressed while another application had the focus shows only on the click.
    {"ShiftSeenOnlyOnAClickCounts",
     Key::kShift,
     {{Step::kClickWithShift, 0}, {kQ, kNew}, {Step::kClickAlone, 0}, {kQ, 0}}},
    {"RightButtonPressIsReportedOnce",
     Key::kRightMouseButton,
     {{Step::kRightDown, 0}, {kQ, kNew}, {kQ, kHeld}, {Step::kRightUp, 0}, {kQ, 0}}},
    {"ShiftDoesNotPressTheRightButton", Key::kRightMouseButton, {{Step::kShiftDown, 0}, {kQ, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, KeyState, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
