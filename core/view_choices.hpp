#pragma once
// The operator's ways of looking at the records, on top of the classic chart: a time axis,
// one satellite at a time, and following the newest beacon during a live pass. Each choice
// redraws the chart on screen (the selected channel's, or its group's) and leaves the grid on
// the navigator's record.

#include "core/satellite.hpp"
#include "core/session.hpp"

namespace core {

void SetTimeAxis(Session& session, bool on);

// The chart and the navigator show only the records of `filter`; a navigator on a record that
// is no longer shown moves to the nearest one that is.
void SetSatelliteFilter(Session& session, SatelliteFilter filter);

// "Follow newest" switched by the operator: on goes to the newest record at once.
void SetFollowNewest(Session& session, bool on);

// The TCP client box changed: following the newest is on while the client is, off when it stops.
void FollowWhileConnected(Session& session, bool tcp_client_on);

}  // namespace core
