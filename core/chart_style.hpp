#pragma once
// Bars or a line: the style a channel's chart is drawn in. On the row axis it is the "B" box
// (bars, ticked, unless the operator unticks it), as in the classic window. On the time axis a
// channel whose values run on (a number, not a code) is a line until the operator chooses bars
// there: a line over time shows the trend between beacons and leaves pauses open, where bars
// of uneven spacing read as a comb. Coded channels (modes, reset cause, error code) stay bars.
// The operator's choice on one axis does not change the other's.
//   row axis, B ticked => bars;   time axis, Battery Volt => line;   time axis, EPS Mode => bars

#include "core/display_model.hpp"
#include "core/session.hpp"

namespace core {

// Whether `channel` holds numbers that run on, rather than codes.
bool IsContinuous(int channel);

// Whether the chart of `channel` is drawn in bars, on the axis the display shows.
bool ChartInBars(const DisplayModel& display, int channel);

// Whether the "B" box shows a tick: the style of the chart on screen.
bool ChartStyleTicked(const DisplayModel& display);

// The operator ticked or unticked the "B" box: the choice of the axis shown, and the selected
// channel drawn in it.
void ChooseChartStyle(Session& session, bool bars);

}  // namespace core
