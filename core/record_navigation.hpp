#pragma once
// The record navigator and its change handler: RecordCounter reads "#5 / 120" for position 5
// of 120 ("no records" while there is none), and the grid and every label show the record at
// the position. Nothing else moves what the window shows: a chart drawing and a new beacon
// leave the navigator's record in view (FollowNewest moves the navigator itself).

#include <string>

#include "core/session.hpp"

namespace core {

// Runs whenever the navigator's position changes (arrow, track, end of a drag, a new maximum
// that moves the position), and by name from the selection and the readers.
void ShowNavigatorRecord(Session& session);
// The same once there are records: a chart drawing puts the navigator's record back into the
// fields, whatever the decoder wrote there meanwhile.
void ShowNavigatorRecordKept(Session& session);
// "#5 / 120"; "no records" when the store holds none.
std::string RecordCounterText(int position, int maximum, int record_count);

// A new maximum keeps the position between minimum and maximum; when that moves the position,
// the change handler runs, as it would for the scroll bar.
void SetNavigatorMaximum(Session& session, int maximum);

// The operator moved the navigator (the window forwards the scroll bar's new position).
void SetNavigatorValue(Session& session, int value);

// Moving through the records the satellite filter shows, by keyboard and by the other ways the
// operator picks a record (scroll bar, a click on the chart, "Go to"). A record of a satellite
// that is not shown is stepped over in the direction of the move. Moving to any record but the
// newest ends "Follow newest".
//   Left/Right one record, PgUp/PgDn ten, Home/End the first and the last
enum class NavigationStep { kPrevious, kNext, kPageBack, kPageForward, kFirst, kLast };
inline constexpr int kPageRecords = 10;

void StepNavigator(Session& session, NavigationStep step);
// The operator picked `record`; a hidden one gives way to the next shown record beyond it, seen
// from the navigator's position, or else the nearest shown one before it.
void MoveNavigatorTo(Session& session, int record);

// The shown record after (direction +1) or before (-1) `from`, 0 when there is none.
int NextShownRecord(const Session& session, int from, int direction);
// The newest record the filter shows, 0 when there is none.
int NewestShownRecord(const Session& session);

// New records arrived: with "Follow newest" on, the navigator and the fields go to the newest.
void FollowNewest(Session& session);

}  // namespace core
