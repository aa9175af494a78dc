#include "core/view_choices.hpp"

#include "core/channel_selection.hpp"
#include "core/record_navigation.hpp"

namespace core {

namespace {

// The chart on screen drawn again with the new choices. A chart drawing shows record 1 in the
// grid; a change of view is no new chart, so the grid goes back to the navigator's record.
void RedrawShownChart(Session& session) {
  RedrawChart(session);
  ShowNavigatorRecord(session);
}

}  // namespace

void SetTimeAxis(Session& session, bool on) {
  session.display.time_axis = on;
  RedrawShownChart(session);
}

void SetSatelliteFilter(Session& session, SatelliteFilter filter) {
  session.display.satellite_filter = filter;
  const int at = session.display.navigator.value;
  if (session.RecordCount() > 0) {
    const bool follow = session.display.follow_newest;
    MoveNavigatorTo(session, at);
    session.display.follow_newest = follow;  // a change of filter is no move of the operator's
  }
  RedrawShownChart(session);
}

void SetFollowNewest(Session& session, bool on) {
  session.display.follow_newest = on;
  RedrawShownChart(session);
}

void FollowWhileConnected(Session& session, bool tcp_client_on) {
  session.display.follow_newest = tcp_client_on;
}

}  // namespace core
