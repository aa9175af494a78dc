#include "core/record_navigation.hpp"

#include <algorithm>
#include <string>

#include "core/record_display.hpp"

namespace core {

namespace {

int ClampToRange(const Navigator& nav, int value) {
  const int lo = std::min(nav.minimum, nav.maximum);
  const int hi = std::max(nav.minimum, nav.maximum);
  return std::clamp(value, lo, hi);
}

}  // namespace

void ShowNavigatorRecord(Session& session) {
  const Navigator& nav = session.display.navigator;
  session.display.record_counter =
      "#" + std::to_string(nav.value) + " / " + std::to_string(nav.maximum);
  if (nav.maximum > 0) ShowRecord(session, nav.value);
}

void SetNavigatorMaximum(Session& session, int maximum) {
  Navigator& nav = session.display.navigator;
  nav.maximum = maximum;
  const int clamped = ClampToRange(nav, nav.value);
  if (clamped != nav.value) {
    nav.value = clamped;
    ShowNavigatorRecord(session);
  }
}

void SetNavigatorValue(Session& session, int value) {
  Navigator& nav = session.display.navigator;
  const int clamped = ClampToRange(nav, value);
  if (clamped == nav.value) return;
  nav.value = clamped;
  ShowNavigatorRecord(session);
}

}  // namespace core
