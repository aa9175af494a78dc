#pragma once
// The levels that count: the level each channel of a satellite holds after one of its records,
// as the limits watch (core/limit_watch.hpp) holds it for the limits count and the alarms. A
// level holds from the `persistence`-th beacon in a row at it until another level has had as
// many beacons in a row, so it is the level of the newest such run at or before the record, and
// normal before the first. The value fields are coloured by it; a value whose own level differs
// says so in its field's tooltip.
//   persistence 2, levels of the satellite's records: normal, yellow, yellow, red
//     => held after each: normal, normal, yellow, yellow

#include <array>
#include <string>

#include "core/channel_limits.hpp"
#include "core/field_table.hpp"

namespace core {

class Session;

// After record `n` (1-based) of the session; every channel normal when there is no such record.
// It looks back over the records of n's satellite until each limited channel has found its run.
std::array<Level, kChannelCount> PersistedLevels(const Session& session, int n);

// The tooltip's note for a value whose own level is `own` while `held` is the level that counts:
// "This value alone is red; the field shows yellow, the level held for the limits count and the
// alarms until 2 beacons in a row are at a new level." "" when the two are the same.
std::string LevelNote(Level own, Level held, int persistence);

}  // namespace core
