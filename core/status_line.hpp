#pragma once
// The status line as a message area. Every message goes to the line; a failure or an alarm
// stands there, in a colour of its own, until a newer failure or alarm takes its place or the
// operator dismisses it: the ordinary messages that come meanwhile (a capture line per frame, a
// duplicate count) are kept behind it, and a dismissal shows the newest of them. A command the
// operator gives counts as a dismissal: its own outcome is what the operator reads next.
//   ShowFailure(d, "x.csv could not be written: disk full")  => MessageShown(d) the failure,
//                                                               ShowsFailure(d) == true
//   d.status_line = "255 bytes have been added to ..."       => the same
//   DismissFailure(d)                                         => "255 bytes have been added ..."
//   ShowFailure(d, "cannot connect to ...")                   => the newer failure stands

#include <string>

#include "core/alarm_monitor.hpp"
#include "core/display_model.hpp"

namespace core {

void ShowFailure(DisplayModel& display, std::string text);

// The line as it stands reports a failure (for code that wrote it as text already).
void MarkFailure(DisplayModel& display);

// A failure or an alarm stands on the line.
bool ShowsFailure(const DisplayModel& display);

// What the line shows: the failure that stands, else the newest message.
const std::string& MessageShown(const DisplayModel& display);

// An alarm's line: a change for the worse (a level away from normal, a satellite stale) stands
// as a failure does; a return (to normal, fresh) is an ordinary message.
void ShowAlarm(DisplayModel& display, const Alarm& alarm, const RegionalDateFormat& format);

// The failure stands no more; the newest ordinary message shows, the one before the failure when
// none came after it (none when the failure was marked on a line written over it: MarkFailure).
void DismissFailure(DisplayModel& display);

}  // namespace core
