#pragma once
// The record navigator and its change handler: RecordCounter reads "#5 / 120" for position 5
// of 120, and the grid shows the record at the position.

#include "core/session.hpp"

namespace core {

// Runs whenever the navigator's position changes (arrow, track, end of a drag, a new maximum
// that moves the position), and by name from the selection and the readers.
void ShowNavigatorRecord(Session& session);

// A new maximum keeps the position between minimum and maximum; when that moves the position,
// the change handler runs, as it would for the scroll bar.
void SetNavigatorMaximum(Session& session, int maximum);

// The operator moved the navigator (the window forwards the scroll bar's new position).
void SetNavigatorValue(Session& session, int value);

}  // namespace core
