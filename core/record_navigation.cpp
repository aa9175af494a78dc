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

std::string RecordCounterText(int position, int maximum, int record_count) {
  if (record_count <= 0 || maximum <= 0) return kNoRecordsCounter;
  return "#" + std::to_string(position) + " / " + std::to_string(maximum);
}

void ShowNavigatorRecord(Session& session) {
  const Navigator& nav = session.display.navigator;
  session.display.record_counter = RecordCounterText(nav.value, nav.maximum, session.RecordCount());
  if (nav.maximum > 0) ShowRecord(session, nav.value);
}

void ShowNavigatorRecordKept(Session& session) {
  if (session.RecordCount() > 0) ShowNavigatorRecord(session);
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

int NextShownRecord(const Session& session, int from, int direction) {
  const SatelliteFilter filter = session.display.satellite_filter;
  const int count = session.RecordCount();
  for (int n = std::clamp(from + direction, 0, count + 1); n >= 1 && n <= count; n += direction) {
    if (Shows(filter, session.records.Slot(n)->satellite)) return n;
  }
  return 0;
}

int NewestShownRecord(const Session& session) {
  return NextShownRecord(session, session.RecordCount() + 1, -1);
}

namespace {

// `record` if the filter shows it, else the next shown one in `direction`, else the one before.
int ShownRecordNear(const Session& session, int record, int direction) {
  const int count = session.RecordCount();
  record = std::clamp(record, 1, std::max(count, 1));
  if (count == 0) return 0;
  if (Shows(session.display.satellite_filter, session.records.Slot(record)->satellite)) {
    return record;
  }
  if (const int beyond = NextShownRecord(session, record, direction)) return beyond;
  return NextShownRecord(session, record, -direction);
}

void GoToShownRecord(Session& session, int record) {
  if (record == 0) return;
  if (record != NewestShownRecord(session)) session.display.follow_newest = false;
  SetNavigatorValue(session, record);
}

}  // namespace

void MoveNavigatorTo(Session& session, int record) {
  // Both satellites shown: the scroll bar's own position, whatever it is (as before any record).
  if (session.display.satellite_filter == SatelliteFilter::kBoth) {
    if (record != session.RecordCount()) session.display.follow_newest = false;
    SetNavigatorValue(session, record);
    return;
  }
  const int direction = record < session.display.navigator.value ? -1 : 1;
  GoToShownRecord(session, ShownRecordNear(session, record, direction));
}

void StepNavigator(Session& session, NavigationStep step) {
  const int from = session.display.navigator.value;
  int target = 0;
  const auto walk = [&](int steps, int direction) {
    int at = 0;  // none further that way: the navigator stays
    for (int n = from; steps > 0; --steps) {
      n = NextShownRecord(session, n, direction);
      if (n == 0) break;
      at = n;
    }
    return at;
  };
  switch (step) {
    case NavigationStep::kPrevious:
      target = walk(1, -1);
      break;
    case NavigationStep::kNext:
      target = walk(1, 1);
      break;
    case NavigationStep::kPageBack:
      target = walk(kPageRecords, -1);
      break;
    case NavigationStep::kPageForward:
      target = walk(kPageRecords, 1);
      break;
    case NavigationStep::kFirst:
      target = NextShownRecord(session, 0, 1);
      break;
    case NavigationStep::kLast:
      target = NewestShownRecord(session);
      break;
  }
  GoToShownRecord(session, target);
}

void FollowNewest(Session& session) {
  if (!session.display.follow_newest) return;
  const int newest = NewestShownRecord(session);
  if (newest == 0) return;
  if (session.display.navigator.value != newest) {
    SetNavigatorValue(session, newest);
  } else {
    ShowNavigatorRecord(session);
  }
}

}  // namespace core
