#pragma once
// ShowRecord: the record in slot n shown in the value grid, plain channels as whole numbers,
// coded channels by name, with the OBC and RX timestamp labels and the record's own satellite,
// address ("TK9WMA->R2QVN") and message, so that every text of the window describes one record.

#include "core/session.hpp"

namespace core {

// Plain decimal digits with a leading minus sign: 4294967295 => "4294967295", -90 => "-90".
std::string NumberText(double value);
// The same text appended to `out`: the CSV table writes millions of them into one buffer.
void AppendNumberText(std::string& out, double value);

// n == 0 changes nothing; a number that names no slot leaves the grid and labels as they are.
// A coded field whose value matches no entry keeps the text it had.
void ShowRecord(Session& session, int n);
// The satellite, address and message labels of record n: "" for a sender of neither satellite,
// the source callsign alone and no message when no texts were kept for the record.
void ShowRecordTexts(Session& session, int n, const TelemetryRecord& record);

// Whether the value grid shows a satellite that the live sources have made stale (its fields
// are then greyed): the satellite of the navigator's record.
bool ShownValuesStale(const Session& session);

}  // namespace core
